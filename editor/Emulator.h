// Playing the cartridge in an emulator: the command line the user sets, split into a program's
// arguments as a shell splits words (no shell ever runs), the search for the program, the copy of
// the cartridge it is started on, and the watch over the started emulators.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EditorSession;

// The emulators looked for, in this order, to make the default command.
inline constexpr const char* kEmulatorNames[] = {"fceux", "nestopia", "mednafen"};
// The Debian package a message names when no emulator is found.
inline constexpr const char* kEmulatorPackage = "fceux";
// Preferences' warning under the command's field.
inline constexpr const char* kShellQuoteWarning =
    "Uwaga: jeśli polecenie uruchamia powłokę (np. sh -c '...'), ujmij w niej %f w cudzysłów: \"%f\".";
// The name of the copy an emulator is started on, in a folder of its own.
inline constexpr const char* kPlayCopyName = "tamlo-play.nes";
// An emulator that ends with a failure within this time after its start is reported.
inline constexpr std::chrono::seconds kEmulatorEarlyEnd{2};

// `path` (a PATH value) followed by /usr/local/games and /usr/games where it lacks them: Debian
// installs emulators there, and not every PATH (root's, a service's) holds those folders.
std::string EmulatorSearchPath(const std::string& path);
// The search path of this process: EmulatorSearchPath of $PATH, or of "/usr/bin:/bin" without one.
std::string EmulatorSearchPath();

// The program a name leads to: a name holding "/" is itself; otherwise the first folder of
// `searchPath` (colon-separated; an empty entry is the working folder) holding an executable
// regular file of that name. Empty when there is none.
std::string FindProgram(const std::string& name, const std::string& searchPath);

// "NAME %f" for the first of kEmulatorNames found in `searchPath`; "fceux %f" when none is.
std::string DefaultEmulatorCommand(const std::string& searchPath);

// The status bar's notice once Play has started the emulator, the game starting at `startLevel`.
std::string PlayNotice(int startLevel);

// The emulator's arguments for `file`. The command is split into words as a shell splits them:
// blanks separate words, 'single quotes' keep everything, "double quotes" keep all but a backslash
// before $ ` " \ or a line break, and a backslash outside quotes keeps the next character. Then in
// every word %f becomes `file` (as it is: one word, whatever it holds) and %% becomes %. Without
// any %f the file is added as the last argument. False with a message in `error` for a command
// without words or with a quote left open.
bool EmulatorArguments(const std::string& command, const std::string& file, std::vector<std::string>& args,
                       std::string& error);

// The arguments as one line for messages, each quoted where a shell would need it.
std::string CommandLineText(const std::vector<std::string>& args);
// How a program ended, from its wait status: "kod wyjścia 3", "sygnał 9 (Killed)".
std::string EndText(int waitStatus);

// The messages of a Play that went wrong.
std::string NoEmulatorText(const std::string& program);
std::string StartFailedText(const std::vector<std::string>& args, const std::string& reason);
std::string EndedEarlyText(const std::vector<std::string>& args, int waitStatus);
// Why Play from this level refuses a level.
std::string StartRefusedText(int level);

// Starts `program` with `args` (args[0] is the name it is given) without a shell and without
// waiting: in a process group of its own (a Ctrl+C meant for the editor's terminal does not end
// it), reading /dev/null, with the signals at their defaults and none of the editor's descriptors
// beyond the first three. False with the system's reason when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, pid_t& pid, std::string& reason);
// The wait status of a started program once it has ended (it is then reaped); none while it runs.
std::optional<int> ProgramEnded(pid_t pid);

// Copies of the cartridge, each in a new folder of its own (tamloedit-play-XXXXXX under $TMPDIR,
// or /tmp), removed with their folders when the copies go.
class PlayCopies {
public:
    PlayCopies() = default;
    ~PlayCopies() { RemoveAll(); }
    PlayCopies(const PlayCopies&) = delete;
    PlayCopies& operator=(const PlayCopies&) = delete;

    // Writes `bytes` as `name` in a new folder: the copy's path, or empty with a message in `error`.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error);
    // Removes the folder holding `copy`.
    void Remove(const std::string& copy);
    void RemoveAll();
    // The folders made and not yet removed.
    const std::vector<std::string>& Folders() const { return folders_; }

private:
    std::vector<std::string> folders_;
};

// The temporary folders' parent: $TMPDIR, or /tmp.
std::string TemporaryFolder();

// Play: the session's cartridge, with every edit, copied (as kPlayCopyName) and handed to an
// emulator. The session's file and its unsaved state stay as they were. Emulators are never
// waited for; Poll reaps those that have ended and reports those that failed at once. A copy stays
// until the next Play or until the player goes, whether its emulator has ended or not: a launcher
// (xdg-open, a wrapper that backgrounds the emulator) returns before the emulator reads it. The
// emulators themselves are left running.
class EmulatorPlayer {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the emulator `command` leads to on a new copy of the session's cartridge, made to start
    // at `startLevel` (MakeStartCopy) unless that is 0. False with a message in `error`, or with
    // none when there is no usable cartridge to play.
    bool Play(const EditorSession& session, const std::string& command, Clock::time_point now, std::string& error,
              int startLevel = 0);
    // The messages of emulators that ended with a failure within kEmulatorEarlyEnd of their start.
    std::vector<std::string> Poll(Clock::time_point now);
    // Whether an emulator started here has not been seen to end yet.
    bool Watching() const { return !started_.empty(); }
    // The copies of emulators still running.
    const PlayCopies& Copies() const { return copies_; }

private:
    struct Started {
        pid_t pid;
        std::vector<std::string> args;
        std::string copy;
        Clock::time_point at;
    };
    PlayCopies copies_;
    std::vector<Started> started_;
};
