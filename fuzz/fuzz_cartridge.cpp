// Arbitrary bytes as a cartridge file, driven as the editor drives it.
//
// The first 262,160 bytes are the file the editor opens (shorter inputs are short files); they
// reach the loader straight from memory, as File > Open's read would pass them on.
// Bytes past that, which the loader ignores, script what the user does next: level steps,
// redraw cycles, presses, drags and releases, square writes. Without a script the
// editor opens the file and runs a few redraw cycles with one press on the map.
#include <fuzzer/FuzzedDataProvider.h>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "fuzz/KeptFont.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "widgets/Surface.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {

void IgnoreMessage(const char*, const char*) {}

void Press(int x, int y) { PointerPress(x, y); }

void Release(int x, int y) { PointerRelease(x, y); }

void RunScript(FuzzedDataProvider& script) {
    for (int step = 0; step < 64 && script.remaining_bytes() > 0; ++step) {
        const int x = script.ConsumeIntegralInRange(-8, 660);
        const int y = script.ConsumeIntegralInRange(-8, 480);
        switch (script.ConsumeIntegralInRange(0, 9)) {
            case 0:
            case 1: {
                StepLevel(step % 2 ? 1 : -1);
                break;
            }
            case 2: ShowLevel(script.ConsumeIntegralInRange(0, 49)); break;
            case 3: Press(x, y); break;
            case 4: PointerMove(x, y); DrawFrame(); break;
            case 5: Release(x, y); break;
            case 6: DrawFrame(); DrawFrame(); break;
            case 7: objectList.ClickAt(x, y); break;
            case 8: levelState.SelectCellAt(x * 8, y); squaresList.ClickSquare(x, y * 2); break;
            case 9: levelState.PutSquare(script.ConsumeIntegral<uint8_t>()); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One screen for the process spares making it per input. Compositions compare rows with what
    // it shows, but the level load that starts every input clears it first, so nothing an input
    // leaves on it reaches the next.
    static const SurfacePtr screen = CreateScreenSurface();
    screenSurface = screen.get();
    static const bool fontKept = KeepFont();
    (void)fontKept;
    EditorSession session(IgnoreMessage, EditorSession::Screen::Borrowed);

    const size_t fileSize = size < size_t(kCartridgeFileSize) ? size : size_t(kCartridgeFileSize);
    // File > Open once the file is read.
    MarkCartridgeUsable();
    romImage.LoadCartridgeBytes(data, fileSize);
    ShowLevel(0);

    if (size > fileSize) {
        FuzzedDataProvider script(data + fileSize, size - fileSize);
        RunScript(script);
    } else {
        DrawFrame();
        Press(16 + 100, 16 + 100);
        DrawFrame();
        Release(16 + 120, 16 + 90);
        DrawFrame();
    }
    DrawFrame();
    return 0;
}
