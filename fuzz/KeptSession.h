// The editor session the fuzz targets keep for the whole process. Its font and its screen are
// made once, as the editor keeps its font from one level load to the next (a load that finds the
// same file keeps it): opening the font for every input would cost more than most inputs'
// scripts. Everything else an input changes is put back as a new session has it when the input
// ends, so no input sees what another left.
#pragma once

#include <string>

#include "editor/EditorSession.h"
#include "level/LevelLoader.h"
#include "widgets/TextFont.h"

// Opens the session's font under the name a level's showing asks for, and draws every letter a
// level name can show once onto its screen, which must exist: the glyphs SDL_ttf keeps are then
// all made before the first input, and libFuzzer runs again any input that leaves memory
// allocated, to look for a leak.
inline void KeepFont(LevelView& view) {
    view.font.Reopen(kFontFileName, 18);
    std::string letters;
    for (int byte = 0; byte < 256; ++byte) letters += NameByteText(byte);
    view.font.Draw(view.widgets.screen, letters.c_str(), 0, 0);
}

// The session, made with its own screen and its font on first use. Its messages go nowhere.
// Compositions compare rows with what the screen shows, but the level showing that starts every
// input clears it first, so nothing an input leaves on it reaches the next.
inline EditorSession& KeptSession() {
    static EditorSession session;
    static const bool fontKept = (KeepFont(session.view()), true);
    (void)fontKept;
    return session;
}

// Starts the kept session afresh as the input ends, as a session of the input's own would end: the
// next input finds it new, and what the input allocated is freed within the input.
struct AfreshAtInputEnd {
    AfreshAtInputEnd() = default;
    AfreshAtInputEnd(const AfreshAtInputEnd&) = delete;
    AfreshAtInputEnd& operator=(const AfreshAtInputEnd&) = delete;
    ~AfreshAtInputEnd() { KeptSession().Reset(); }
};
