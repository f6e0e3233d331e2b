// Arbitrary bytes as a cartridge file, driven as the editor drives it.
//
// The first 262,160 bytes are the file the editor opens (shorter inputs are short files); they
// reach the loader straight from memory, as File > Open's read would pass them on.
// Bytes past that, which the loader ignores, script what the user does next: level steps,
// redraw cycles, presses, drags and releases, square writes. Without a script the
// editor opens the file and runs a few redraw cycles with one press on the map.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "editor/EditorSession.h"
#include "fuzz/KeptSession.h"
#include "rom/Cartridge.h"

namespace {

// The session kept for the process (fuzz/KeptSession.h).
EditorSession& S() { return KeptSession(); }
Document& Doc() { return S().document(); }
ViewState& St() { return S().state(); }

void Press(int x, int y) { S().PointerPress(x, y); }

void Release(int x, int y) { S().PointerRelease(x, y); }

void RunScript(FuzzedDataProvider& script) {
    for (int step = 0; step < 64 && script.remaining_bytes() > 0; ++step) {
        const int x = script.ConsumeIntegralInRange(-8, 660);
        const int y = script.ConsumeIntegralInRange(-8, 480);
        switch (script.ConsumeIntegralInRange(0, 9)) {
            case 0:
            case 1: {
                S().StepLevel(step % 2 ? 1 : -1);
                break;
            }
            case 2: S().ShowLevel(script.ConsumeIntegralInRange(0, 49)); break;
            case 3: Press(x, y); break;
            case 4: S().PointerMove(x, y); S().DrawFrame(); break;
            case 5: Release(x, y); break;
            case 6: S().DrawFrame(); S().DrawFrame(); break;
            // The object list alone, in level pixels, with whatever the pointer holds.
            case 7: St().objects.ClickAt(Doc().cart, St().level.header, x, y); break;
            case 8: S().MapClick(x * 8, y); S().PickerClick(x, y * 2); break;
            case 9: {
                // A square put into the selected cell: a press beside the picker's squares writes the selection.
                St().picker.SetSelected(script.ConsumeIntegral<uint8_t>());
                S().PickerClick(-1, -1);
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AfreshAtInputEnd afresh;
    const size_t fileSize = size < size_t(kCartridgeFileSize) ? size : size_t(kCartridgeFileSize);
    // File > Open once the file is read.
    S().OpenBytes(std::vector<uint8_t>(data, data + fileSize));

    if (size > fileSize) {
        FuzzedDataProvider script(data + fileSize, size - fileSize);
        RunScript(script);
    } else {
        S().DrawFrame();
        Press(16 + 100, 16 + 100);
        S().DrawFrame();
        Release(16 + 120, 16 + 90);
        S().DrawFrame();
    }
    S().DrawFrame();
    return 0;
}
