/*
 * Starts an emulator on a temporary copy of the edited cartridge and later collects its exit.
 * EmulatorPlayer::Play drives the path: it takes the session's bytes, sets their start level,
 * splits the command, finds the program, writes the copy and spawns the process. Each start leaves
 * an entry in started_, which Poll drops once the process has been reaped. The copies live
 * separately: their folders, listed in PlayCopies, outlast the process until a later Play replaces
 * them or the player goes. The splitting, quoting and Play logic serves both systems, while the
 * parts inside the _WIN32 guards use POSIX calls.
 */
#include "editor/Emulator.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "editor/EditorSession.h"
#include "editor/StartCopy.h"
#include "editor/Translate.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace {

#ifndef _WIN32
// Debian's folders for games, where its emulators' programs lie.
const char* const kGameFolders[] = {"/usr/local/games", "/usr/games"};

// Empty entries are kept, since they mean the working folder: "/a::/b" gives "/a", "" and "/b",
// and an empty path gives one empty entry.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> folders;
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        folders.push_back(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return folders;
        start = colon + 1;
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit too, hence the regular file test. AT_EACCESS checks
    // with the effective user and group, the ones that count when the program is started.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}
#endif

// Characters a shell takes as its own outside quotes.
bool NeedsQuotes(const std::string& word) {
    // Without quotes an empty argument would vanish from the line.
    if (word.empty()) return true;
    for (const char c : word) {
        if (std::strchr(" \t\n'\"\\$`!*?[]{}()<>|&;#~", c)) return true;
    }
    return false;
}

}  // namespace

// The Windows build has its own of the calls into the system (EmulatorWindows.cpp).
#ifndef _WIN32
std::string EmulatorSearchPath(const std::string& path) {
    std::string result = path;
    const std::vector<std::string> folders = SplitPath(path);
    for (const char* games : kGameFolders) {
        bool listed = false;
        // The comparison is by exact text, and missing folders go to the end so that the user's
        // own order wins: "/usr/bin:/usr/games" becomes "/usr/bin:/usr/games:/usr/local/games".
        for (const std::string& folder : folders) listed = listed || folder == games;
        if (listed) continue;
        // No colon goes before the first folder: a leading one would make an empty entry, which
        // FindProgram reads as the working folder.
        if (!result.empty()) result += ':';
        result += games;
    }
    return result;
}

std::string EmulatorSearchPath() {
    const char* path = std::getenv("PATH");
    return EmulatorSearchPath(path ? path : "/usr/bin:/bin");
}

std::string FindProgram(const std::string& name, const std::string& searchPath) {
    if (name.empty()) return {};
    // A name with a slash is never looked up in the folders; a relative one is taken from the
    // working folder, as a shell does.
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    for (const std::string& folder : SplitPath(searchPath)) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}
#endif

std::string DefaultEmulatorCommand(const std::string& searchPath) {
    for (const char* name : kEmulatorNames) {
        // The bare name is returned, not the path found, so Play searches again each time it
        // starts the command.
        if (!FindProgram(name, searchPath).empty()) return std::string(name) + " %f";
    }
    return std::string(kEmulatorNames[0]) + " %f";
}

// Works in two passes, first words, then placeholders. With the file "/tmp/a b.nes", the command
// "fceux 'x y' %f" gives three arguments: "fceux", "x y" and "/tmp/a b.nes". Both failures return
// before args is touched.
bool EmulatorArguments(const std::string& command, const std::string& file, std::vector<std::string>& args,
                       std::string& error) {
    // The shell's part: words, quotes and backslashes.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a quoted empty string is a word too
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t end = command.find('\'', i + 1);
            if (end == std::string::npos) {
                error = "W poleceniu emulatora brakuje zamykającego apostrofu (').";
                return false;
            }
            // Quoted text joins the word around it, so a'b c'd is the single word "ab cd".
            word += command.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < command.size() && command[j] != '"'; ++j) {
                // A backslash before any other character stays in the word: "a\b" in double quotes
                // keeps its backslash, while "a\$" loses it.
                if (command[j] == '\\' && j + 1 < command.size() && std::strchr("$`\"\\\n", command[j + 1])) {
                    ++j;
                    // A backslash and a line break vanish together, which joins the two lines.
                    if (command[j] != '\n') word += command[j];
                } else {
                    word += command[j];
                }
            }
            if (j >= command.size()) {
                error = "W poleceniu emulatora brakuje zamykającego cudzysłowu (\").";
                return false;
            }
            inWord = true;
            i = j;
        } else if (c == '\\' && i + 1 < command.size()) {
            ++i;
            // A joined line break does not begin a word by itself, so inWord is left as it was.
            if (command[i] != '\n') {
                word += command[i];
                inWord = true;
            }
        } else {
            // A backslash that is the command's last character also lands here and is kept as it
            // stands.
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) {
        error = "Polecenie emulatora jest puste. Wpisz je w File > Preferences, np. „fceux %f”.";
        return false;
    }

    // The editor's part: %f and %%, after the quotes are gone, so a path is never split again.
    bool fileGiven = false;
    args.clear();
    for (const std::string& w : words) {
        std::string arg;
        // One scan from left to right, so the output is never expanded again: "%%f" gives the text
        // "%f", not the file, and leaves fileGiven false. A "%" before anything else, or at the
        // end, is copied as it is.
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size() && w[i + 1] == 'f') {
                arg += file;
                fileGiven = true;
                ++i;
            } else if (w[i] == '%' && i + 1 < w.size() && w[i + 1] == '%') {
                arg += '%';
                ++i;
            } else {
                arg += w[i];
            }
        }
        args.push_back(std::move(arg));
    }
    if (!fileGiven) args.push_back(file);
    return true;
}

std::string CommandLineText(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty()) text += ' ';
        if (!NeedsQuotes(arg)) {
            text += arg;
            continue;
        }
        text += '\'';
        // Nothing can be escaped inside single quotes, so each apostrophe closes them, adds an
        // escaped one and opens them again: it's becomes 'it'\''s'.
        for (const char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    return text;
}

#ifndef _WIN32
// Takes the raw status from waitpid, not an exit code. The signal case comes first because
// WEXITSTATUS has a meaning only for a program that exited by itself.
std::string EndText(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        const char* name = strsignal(signal);
        return Localized("sygnał %1", {std::to_string(signal)}) + (name ? std::string(" (") + name + ")" : std::string());
    }
    return Localized("kod wyjścia %1", {std::to_string(WEXITSTATUS(waitStatus))});
}
#endif

std::string NoEmulatorText(const std::string& program) {
#ifdef _WIN32
    return Localized("Nie znaleziono emulatora „%1”. Zainstaluj emulator NES (np. FCEUX) i wskaż jego plik .exe w File > Preferences.",
                     {program});
#else
    return Localized("Nie znaleziono emulatora „%1”. W Debianie zainstaluj pakiet %2 (apt install %2) albo wskaż emulator w File > Preferences.",
                     {program, kEmulatorPackage});
#endif
}

std::string StartFailedText(const std::vector<std::string>& args, const std::string& reason) {
    return Localized("Nie udało się uruchomić emulatora.") + "\n" + CommandLineText(args) + "\n" + reason;
}

std::string EndedEarlyText(const std::vector<std::string>& args, int waitStatus) {
    return Localized("Emulator zakończył pracę zaraz po uruchomieniu (%1).", {EndText(waitStatus)}) + "\n" + CommandLineText(args);
}

#ifndef _WIN32
bool StartProgram(const std::string& program, const std::vector<std::string>& args, pid_t& pid, std::string& reason) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
    // returns. The cast only fits its signature; it does not write to them.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // In a process group of its own the emulator would be stopped by SIGTTIN if it read from the
    // editor's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes descriptors from 3 upwards in the child. The guard is there because glibc has this
    // call only since 2.34.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // The editor blocks or ignores some signals for its own reasons; the emulator gets the defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Handlers are reset by exec anyway, but ignored signals stay ignored across it, so they have
    // to be named here.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The three settings above take effect only when their flags are given.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // The path is already resolved, so the variant that searches PATH is not used. The error comes
    // back as the result, not in errno, which is why strerror gets result below.
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        reason = std::strerror(result);
        return false;
    }
    return true;
}

// Asks without blocking. Once a status is returned the system may give the pid to another process,
// so the caller must not ask again; Poll erases its entry at once.
std::optional<int> ProgramEnded(pid_t pid) {
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return std::nullopt;
    // Reaped elsewhere (cannot happen here but would leave the watch waiting forever): counted as a success.
    if (result < 0) return 0;
    return status;
}

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return dir && *dir ? dir : "/tmp";
}

std::string PlayCopies::Write(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error) {
    std::string folder = TemporaryFolder() + "/tamloedit-play-XXXXXX";
    // mkdtemp overwrites the X characters in place, so afterwards folder holds the real name. The
    // new folder is open to its owner only.
    if (!mkdtemp(folder.data())) {
        // Saved before the message is built, since the calls in between may change errno.
        const std::string reason = std::strerror(errno);
        error = Localized("Nie udało się zapisać kopii planszy dla emulatora.") + "\n" + TemporaryFolder() + "\n" + reason;
        return {};
    }
    // Listed before the file is written, so that Remove can find the folder if the write fails.
    folders_.push_back(folder);
    const std::string copy = folder + "/" + name;
    std::string message, reason;
    if (!ReplaceFile(copy, bytes, message, &reason, LinkRule::Replace)) {
        error = Localized("Nie udało się zapisać kopii planszy dla emulatora.") + "\n" + copy + "\n" + reason;
        Remove(copy);
        return {};
    }
    return copy;
}

// Deletes only a folder listed in folders_; for another path it does nothing. The return after
// erase matters, as the iterator is no longer valid.
void PlayCopies::Remove(const std::string& copy) {
    const std::string folder = copy.substr(0, copy.find_last_of('/'));
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (*it != folder) continue;
        std::error_code ignored;  // nothing to tell anyone at this point
        std::filesystem::remove_all(folder, ignored);
        folders_.erase(it);
        return;
    }
}

// Failures are ignored and the list is emptied regardless, so a folder that could not be removed
// is not tried again.
void PlayCopies::RemoveAll() {
    std::error_code ignored;
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ignored);
    folders_.clear();
}
#endif

std::string StartRefusedText(int level) {
    if (level == layout::kSkippedLevel)
        return Localized("Nie można zagrać od planszy %1: gra nigdy jej nie zaczyna.", {std::to_string(level)});
    return Localized("Nie można zagrać od planszy %1: gra ma plansze 0-%2.", {std::to_string(level), std::to_string(layout::kLevelCount - 1)});
}

// The checks that need no disk writes come before RemoveAll, so a Play refused for its level,
// command or program leaves the earlier copies in place.
bool EmulatorPlayer::Play(const EditorSession& session, const std::string& command, Clock::time_point now,
                          std::string& error, int startLevel) {
    // Cleared first, so that false with an empty error can mean that there is no usable cartridge.
    error.clear();
    if (!session.Usable()) return false;
    std::vector<uint8_t> bytes = session.document().cart.rom.CartridgeBytes();
    // The banks always make a whole cartridge: only the level can be refused.
    if (MakeStartCopy(bytes, startLevel) != StartRefusal::kNone) {
        error = StartRefusedText(startLevel);
        return false;
    }
    // A name of the editor's own: %f never carries the characters of the user's file name into the
    // command, where a shell wrapper could take them as its own.
    const std::string name = kPlayCopyName;
    std::vector<std::string> args;
    // A first split with the bare name checks the command and yields args[0] before a folder is
    // made. Success guarantees at least one argument.
    if (!EmulatorArguments(command, name, args, error)) return false;
    const std::string program = FindProgram(args[0], EmulatorSearchPath());
    if (program.empty()) {
        error = NoEmulatorText(args[0]);
        return false;
    }
    // The copies of earlier Plays stay until now: a launcher that hands the file on and returns at
    // once would otherwise find it gone.
    copies_.RemoveAll();
    const std::string copy = copies_.Write(bytes, name, error);
    if (copy.empty()) return false;
    // The result needs no check: failure depends on the command alone, and the same command was
    // split successfully above.
    EmulatorArguments(command, copy, args, error);
    pid_t pid = 0;
    std::string reason;
    if (!StartProgram(program, args, pid, reason)) {
        copies_.Remove(copy);
        error = StartFailedText(args, reason);
        return false;
    }
    started_.push_back({pid, std::move(args), copy, now});
    return true;
}

std::vector<std::string> EmulatorPlayer::Poll(Clock::time_point now) {
    std::vector<std::string> messages;
    for (auto it = started_.begin(); it != started_.end();) {
        const std::optional<int> status = ProgramEnded(it->pid);
        if (!status) {
            ++it;
            continue;
        }
        // The time runs to the Poll that notices the end, not to the end itself, so Poll has to
        // run well within kEmulatorEarlyEnd. A failure noticed after 1.5 s is reported; one
        // noticed after 3 s is dropped silently, as is a status of 0.
        if (*status != 0 && now - it->at <= kEmulatorEarlyEnd) messages.push_back(EndedEarlyText(it->args, *status));
        it = started_.erase(it);
    }
    return messages;
}

std::string PlayNotice(int startLevel) {
    // Level 0 is the plain start, so the notice names no level.
    if (startLevel <= 0) return Localized("Uruchomiono grę w emulatorze");
    return Localized("Uruchomiono grę w emulatorze od planszy %1", {std::to_string(startLevel)});
}
