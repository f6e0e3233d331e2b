// The recovery journal's reader on arbitrary bytes, and what the editor does with what it reads:
// the check that the edits fit the cartridge and, when they do, their replay into a document. The
// first byte chooses what the rest is:
//   0  a journal file as found in the state folder
//   1  a journal sealed here: a header, then records whose bodies are the input's pieces (a
//      length byte, then that many bytes), each given its length and checksum so the bodies are
//      reached past the checksums
// A journal read is replayed only after the check, as the editor does; the replay must then give
// bytes that undo takes back to the cartridge's own.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/Recovery.h"
#include "rom/BpsPatch.h"
#include "tools/CartridgeBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Trap(const char* what) {
    std::fprintf(stderr, "fuzz_journal: %s\n", what);
    std::abort();
}

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes Sealed(const uint8_t* data, size_t size) {
    Bytes out = recovery::EncodeHeader({"/fuzz.nes", 1, 2, 3});
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        ++at;
        Bytes frame;
        Put32(frame, uint32_t(length));
        frame.insert(frame.end(), data + at, data + at + length);
        Put32(frame, BpsCrc32(frame.data(), frame.size()));
        out.insert(out.end(), frame.begin(), frame.end());
        at += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CartridgeBuilder demo = DemoCartridge();
    static Document doc;
    if (size == 0) return 0;
    const Bytes journal = data[0] == 1 ? Sealed(data + 1, size - 1) : Bytes(data + 1, data + size);
    recovery::Contents contents;
    std::string error;
    if (!recovery::ReadJournal(journal, contents, error)) return 0;
    demo.LoadInto(doc.cart);
    doc.journal.Clear();
    const auto banks = doc.cart.rom.banks;
    std::string why;
    if (!recovery::Applies(doc.cart.rom, contents.records, &why)) {
        if (doc.cart.rom.banks != banks) Trap("the check changed the cartridge");
        return 0;
    }
    recovery::Replay(doc, contents.records);
    while (doc.journal.CanUndo()) {
        const JournalStep step = doc.journal.UndoStep();
        doc.journal.StepBack();
        doc.ApplyStep(step, true);
    }
    if (doc.cart.rom.banks != banks) Trap("undo did not lead back to the cartridge's bytes");
    return 0;
}
