// Play: the emulator's command line split as a shell splits it, the search for the program, the
// copy of the cartridge it is started on, and the watch over the emulators started.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/Editor.h"
#include "editor/Emulator.h"
#include "editor/StartCopy.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A file name as awkward as a user's can be: blanks, both quotes, a backslash, a percent sign.
const std::string kFile = "/home/me/my \"best\" it's a\\b 100%f.nes";

// One command line and the whole argument list expected from it, the program's name first.
struct SplitCase {
    const char* command;
    Args args;
};

TEST(EmulatorArgumentsTest, SplitsLikeAShellAndPutsTheFileInPlaceOfPercentF) {
    // Without a %f the file becomes the last argument. A doubled percent gives one plain percent:
    // in "emu %%f" that leaves the word "%f", and as no real %f is left the file is added after
    // it. Other percent signs stay as written. kFile itself holds blanks, quotes and "%f", so the
    // cases also show that the name put in is neither split nor expanded again.
    const SplitCase cases[] = {
        {"fceux %f", {"fceux", kFile}},
        {"fceux", {"fceux", kFile}},
        {"  fceux\t--fullscreen 1 \n %f  ", {"fceux", "--fullscreen", "1", kFile}},
        {"mednafen -force_module nes", {"mednafen", "-force_module", "nes", kFile}},
        {"emu --rom=%f --fast", {"emu", "--rom=" + kFile, "--fast"}},
        {"emu %f --again=%f", {"emu", kFile, "--again=" + kFile}},
        {"emu '%f' \"%f\"", {"emu", kFile, kFile}},
        {"'/opt/my emu/run' %f", {"/opt/my emu/run", kFile}},
        {"\"/opt/my emu/run\" %f", {"/opt/my emu/run", kFile}},
        {"/opt/my\\ emu/run %f", {"/opt/my emu/run", kFile}},
        {"emu \"it's\" 'say \"hi\"' %f", {"emu", "it's", "say \"hi\"", kFile}},
        {"emu 'a'\"b\"c %f", {"emu", "abc", kFile}},
        {"emu '' \"\" %f", {"emu", "", "", kFile}},
        {"emu \"a\\\"b\\\\c\\$d\" %f", {"emu", "a\"b\\c$d", kFile}},
        {"emu \"a\\b\" 'c\\d' %f", {"emu", "a\\b", "c\\d", kFile}},
        {"emu a\\\"b\\'c %f", {"emu", "a\"b'c", kFile}},
        {"emu --volume=50%% %f", {"emu", "--volume=50%", kFile}},
        {"emu %%f", {"emu", "%f", kFile}},
        {"emu 100% %x", {"emu", "100%", "%x", kFile}},
        {"emu %f%", {"emu", kFile + "%"}},
        {"emu a\\\nb %f", {"emu", "ab", kFile}},
        {"emu trailing\\", {"emu", "trailing\\", kFile}},
    };
    for (const SplitCase& c : cases) {
        // Filled beforehand, so a splitter that appended to the caller's list instead of replacing
        // it would fail.
        Args args = {"left over"};
        std::string error;
        EXPECT_TRUE(EmulatorArguments(c.command, kFile, args, error)) << c.command << ": " << error;
        EXPECT_EQ(args, c.args) << c.command;
    }
}

TEST(EmulatorArgumentsTest, RefusesAnEmptyCommandAndAnOpenQuote) {
    // A backslash before a line end vanishes together with it, so "\\\n" leaves no word and counts
    // as empty. An escaped quote does not close a quoted part, and a quote of the other kind
    // inside one is plain text: in the last case the first two parts are closed and only the final
    // quote is open.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"", "Polecenie emulatora jest puste. Wpisz je w File > Preferences, np. „fceux %f”."},
        {" \t\n", "Polecenie emulatora jest puste. Wpisz je w File > Preferences, np. „fceux %f”."},
        {"\\\n", "Polecenie emulatora jest puste. Wpisz je w File > Preferences, np. „fceux %f”."},
        {"emu 'my file %f", "W poleceniu emulatora brakuje zamykającego apostrofu (')."},
        {"emu \"it's %f", "W poleceniu emulatora brakuje zamykającego cudzysłowu (\")."},
        {"emu \"a\\\" %f", "W poleceniu emulatora brakuje zamykającego cudzysłowu (\")."},
        {"emu '\"' \"'\" \"", "W poleceniu emulatora brakuje zamykającego cudzysłowu (\")."},
    };
    for (const auto& c : cases) {
        Args args;
        std::string error;
        EXPECT_FALSE(EmulatorArguments(c.command, kFile, args, error)) << c.command;
        EXPECT_EQ(error, c.message) << c.command;
    }
}

TEST(EmulatorArgumentsTest, CommandLineTextQuotesWhatAShellWouldSplit) {
    EXPECT_EQ(CommandLineText({"fceux", "/tmp/a.nes"}), "fceux /tmp/a.nes");
    // An apostrophe cannot stand inside single quotes, so the quotes are closed, an escaped
    // apostrophe added and the quotes opened again. The empty argument needs its '' or it would
    // disappear when split.
    EXPECT_EQ(CommandLineText({"my emu", "it's", "", "$HOME"}), "'my emu' 'it'\\''s' '' '$HOME'");
    // What the text shows splits back into the same arguments.
    const Args args = {"/opt/my emu", "--rom=/home/me/it's \"x\".nes", "", "a\\b", "tab\there", "$HOME"};
    Args back;
    std::string error;
    // The added %f makes the file the last argument, which pop_back removes again; what remains
    // must be the list the text was made from.
    ASSERT_TRUE(EmulatorArguments(CommandLineText(args) + " %f", "unused", back, error)) << error;
    back.pop_back();
    EXPECT_EQ(back, args);
}

// The Play error on a 1024-pixel screen: the box's lines hold about 100 characters, fewer with a
// large font. Wrapped, no word of the advice is cut; only an unbreakable word ever is.
TEST(EmulatorMessagesTest, ThePlayErrorIsWrappedWholeIntoABox) {
    // The path is 15 + 70 + 13 = 98 characters without a blank, longer than each of the three
    // widths, so it is the one word that has to be cut.
    const std::string text = NoEmulatorText("/opt/emulators/" + std::string(70, 'e') + "/bin/fceux-qt");
    for (const size_t width : {size_t(40), size_t(60), size_t(90)}) {
        SCOPED_TRACE(width);
        const std::string wrapped = WrapLines(text, width);
        std::string joined = wrapped;
        // A wrap puts a line end in place of a blank, so turning line ends back into blanks
        // restores the sentence for the comparison.
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        // The advice starts after the first full stop and blank. Only this tail is compared,
        // because the head holds the path that is cut.
        const std::string advice = text.substr(text.find(". ") + 2);
        EXPECT_EQ(joined.substr(joined.size() - advice.size()), advice) << "the advice is cut:\n" << wrapped;
        std::istringstream lines(wrapped);
        // ShortenLines leaves a line that fits as it is, so an unchanged line is one within the
        // width.
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(ShortenLines(line, width), line) << "too long";
    }
    EXPECT_EQ(WrapLines("ab cd ef", 5), "ab cd\nef");
    EXPECT_EQ(WrapLines("first\nab cd ef", 5), "first\nab cd\nef") << "lines kept, each wrapped";
    // "zażółć gęś" is 10 characters but 16 bytes in UTF-8; a count of bytes would break it before
    // the second word.
    EXPECT_EQ(WrapLines("zażółć gęś jaźń", 10), "zażółć gęś\njaźń") << "characters, not bytes";
    // The ten letters have no blank to break at, so the middle goes: 2 letters, the ellipsis and 2
    // letters make the width of 5.
    EXPECT_EQ(WrapLines(std::string(10, 'x') + " y", 5), "xx…xx\ny");
}

TEST(EmulatorMessagesTest, NameTheProgramThePackageAndHowItEnded) {
    EXPECT_EQ(NoEmulatorText("fceux"),
              "Nie znaleziono emulatora „fceux”. W Debianie zainstaluj pakiet fceux (apt install fceux) albo wskaż "
              "emulator w File > Preferences.");
    // EndText takes a status as waitpid gives it: the exit code is in the second byte, so 3 << 8
    // is exit code 3, while a bare 9 in the low bits is death by signal 9.
    EXPECT_EQ(EndText(3 << 8), "kod wyjścia 3");
    // Only the start is compared here, as the words in the brackets describe the signal.
    EXPECT_EQ(EndText(9).rfind("sygnał 9 (", 0), 0u) << EndText(9);
    EXPECT_EQ(EndedEarlyText({"my emu", "a.nes"}, 1 << 8),
              "Emulator zakończył pracę zaraz po uruchomieniu (kod wyjścia 1).\n'my emu' a.nes");
    EXPECT_EQ(StartFailedText({"emu", "a.nes"}, "Exec format error"),
              "Nie udało się uruchomić emulatora.\nemu a.nes\nExec format error");
}

// A folder of programs and non-programs for the search.
class ProgramSearchTest : public ::testing::Test {
protected:
    // Writes a small shell script at the given place, making the folders on the way, and returns
    // its full path. The mode is set after writing, so it does not depend on the umask.
    std::string Make(const std::string& relative, fs::perms mode) {
        const std::string path = dir_.Path(relative);
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
        fs::permissions(path, mode);
        return path;
    }
    TempDir dir_;
    const fs::perms exec_ = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    // No execute bit for anyone, which is the one thing that sets these files apart from the
    // runnable ones.
    const fs::perms plain_ = fs::perms::owner_read | fs::perms::owner_write;
};

TEST_F(ProgramSearchTest, FindsTheFirstExecutableRegularFileOnThePath) {
    const std::string a = dir_.Path("a"), b = dir_.Path("b"), c = dir_.Path("c");
    const std::string firstEmu = Make("a/emu", exec_);
    Make("b/emu", exec_);
    Make("a/plain", plain_);
    const std::string laterPlain = Make("b/plain", exec_);
    // A folder usually has execute bits too, so the search has to look at the kind of file as well
    // as at the mode.
    fs::create_directories(dir_.Path("a/folder"));
    const std::string laterFolder = Make("c/folder", exec_);
    // The missing folder stands between a and b, so the searches that succeed in b or c also show
    // that it does not stop the search.
    const std::string path = a + ":" + dir_.Path("missing") + ":" + b + ":" + c;

    EXPECT_EQ(FindProgram("emu", path), firstEmu);
    EXPECT_EQ(FindProgram("plain", path), laterPlain) << "a file without the execute bit is no program";
    EXPECT_EQ(FindProgram("folder", path), laterFolder) << "a folder is no program";
    EXPECT_EQ(FindProgram("none", path), "");
    EXPECT_EQ(FindProgram("", path), "");
    EXPECT_EQ(FindProgram("emu", ""), "") << "an empty PATH names only the working folder";
    // A name with a slash is not looked up.
    EXPECT_EQ(FindProgram(firstEmu, b), firstEmu);
    // A name with a slash is judged as it stands: the runnable b/plain on the PATH does not step
    // in for a/plain.
    EXPECT_EQ(FindProgram(a + "/plain", path), "");
    EXPECT_EQ(FindProgram("b/emu", path), "") << "relative to the working folder, not to the PATH";
}

TEST_F(ProgramSearchTest, AnEmptyPathEntryIsTheWorkingFolder) {
    Make("here/emu", exec_);
    // The working folder belongs to the whole process, so it is put back at the end. The checks
    // between are EXPECTs, which do not return early and skip that.
    const fs::path before = fs::current_path();
    fs::current_path(dir_.Path("here"));
    // The empty entry between the two colons stands for the working folder, and the result is
    // "./emu": the slash keeps it from being looked up on a PATH again.
    EXPECT_EQ(FindProgram("emu", dir_.Path("missing") + "::" + dir_.Path("missing")), "./emu");
    EXPECT_EQ(FindProgram("./emu", "/nowhere"), "./emu");
    fs::current_path(before);
}

TEST_F(ProgramSearchTest, TheDefaultIsTheFirstEmulatorFoundAndTheGameFoldersAreSearched) {
    const std::string a = dir_.Path("a"), b = dir_.Path("b");
    // Folder a starts empty and b does not exist yet. The steps below add programs from the least
    // preferred to the most preferred, so each runnable one takes over from the one before, and an
    // fceux without the execute bit changes nothing.
    fs::create_directories(a);
    EXPECT_EQ(DefaultEmulatorCommand(a), "fceux %f") << "none found: the one the message names";
    Make("b/mednafen", exec_);
    EXPECT_EQ(DefaultEmulatorCommand(a + ":" + b), "mednafen %f");
    Make("b/nestopia", exec_);
    EXPECT_EQ(DefaultEmulatorCommand(a + ":" + b), "nestopia %f");
    Make("a/fceux", plain_);
    EXPECT_EQ(DefaultEmulatorCommand(a + ":" + b), "nestopia %f");
    Make("b/fceux", exec_);
    EXPECT_EQ(DefaultEmulatorCommand(a + ":" + b), "fceux %f");

    // The game folders go at the end, and only those that are not there yet. Whole entries are
    // compared: /usr/games/x does not count as /usr/games, so both folders are added to it.
    const struct {
        const char* path;
        const char* search;
    } cases[] = {
        {"/usr/bin:/bin", "/usr/bin:/bin:/usr/local/games:/usr/games"},
        {"/usr/games:/usr/bin", "/usr/games:/usr/bin:/usr/local/games"},
        {"/usr/local/games:/bin:/usr/games", "/usr/local/games:/bin:/usr/games"},
        {"/usr/games/x", "/usr/games/x:/usr/local/games:/usr/games"},
    };
    for (const auto& c : cases) EXPECT_EQ(EmulatorSearchPath(c.path), c.search) << c.path;
}

// Plays a cartridge opened from a file, with the copies' folders in a temporary folder of the test's.
class EmulatorPlayTest : public CoreTest {
protected:
    // Points TMPDIR at a folder of the test's own before anything is played, so that TmpEntries
    // sees just what Play leaves there. Then it opens a cartridge from a file and makes one
    // unsaved edit, so the state in memory and the file differ from the start.
    void SetUp() override {
        CoreTest::SetUp();
        // Kept as a string of its own, because setenv may make the pointer from getenv invalid.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        setenv("TMPDIR", tmp_.path().c_str(), 1);
        ASSERT_TRUE(original_.Write(path_)) << original_.error;
        S().Open(path_);
        ASSERT_TRUE(S().Usable());
        // An edit no file holds: cell (1, 0) of the level shown gets square 3.
        St().level.selectedX = 1;
        St().level.selectedY = 0;
        St().picker.SetSelected(3);
        S().PickerClick(-1, -1);
        ASSERT_TRUE(S().HasUnsavedEdits());
        // If the edit changed no byte, a copy of the file on disk would look the same as a copy
        // with the edits, and the tests could not tell them apart.
        ASSERT_NE(Rom().CartridgeBytes(), original_.FileBytes());
    }
    // A TMPDIR that was not set before is removed again; setting it to an empty string would leave
    // a different environment for later tests.
    void TearDown() override {
        if (oldTmp_) {
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        CoreTest::TearDown();
    }

    // Polls until every emulator started has ended, as the window's timer does, with the clock at
    // `now`; the messages polled.
    static std::vector<std::string> PollToEnd(EmulatorPlayer& player, EmulatorPlayer::Clock::time_point now) {
        std::vector<std::string> messages;
        // Two clocks are at work: this deadline runs in real time, while Poll is told the time the
        // test pretends it is.
        const auto deadline = EmulatorPlayer::Clock::now() + std::chrono::seconds(30);  // against a hang only
        while (player.Watching() && EmulatorPlayer::Clock::now() < deadline) {
            for (std::string& m : player.Poll(now)) messages.push_back(std::move(m));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(player.Watching()) << "the emulator did not end";
        return messages;
    }
    // A file that is not there gives an empty string, which the wait for a mark file relies on.
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The order of a directory listing is not fixed, so the lists compared here hold at most one
    // name.
    std::vector<std::string> TmpEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_.path())) names.push_back(entry.path().filename().string());
        return names;
    }
    // The user's file and its unsaved state are as they were before Play.
    void ExpectUserFileUntouched() {
        EXPECT_EQ(ReadFileBytes(path_), original_.FileBytes());
        EXPECT_TRUE(S().HasUnsavedEdits());
        EXPECT_EQ(S().Path(), path_);
        EXPECT_FALSE(fs::exists(path_ + ".bak"));
    }

    // dir_ has to stay above path_, whose initializer uses it: members are set up in the order
    // they are declared.
    TempDir dir_, tmp_;
    std::optional<std::string> oldTmp_;
    const std::string path_ = dir_.Path("my game.nes");
    CartridgeBuilder original_ = SmallCartridge(40);
    // One fixed start time for Play and Poll. Polling at t0_ plus an offset stands for time
    // passing, so no test has to sleep through the watch's limit.
    const EmulatorPlayer::Clock::time_point t0_ = EmulatorPlayer::Clock::now();
};

TEST_F(EmulatorPlayTest, TheEmulatorGetsACopyWithEveryEditAndTheUsersFileStaysAsItWas) {
    // The words after the sh script become its $0, $1 and $2: the argument list's file, the
    // cartridge copy and the place to keep it. "$@" leaves $0 out, so args.txt gets two lines.
    const std::string got = dir_.Path("got.nes"), args = dir_.Path("args.txt");
    EmulatorPlayer player;
    std::string error;
    // The "emulator" keeps its arguments and a copy of the file it was given.
    ASSERT_TRUE(player.Play(S(), "sh -c 'printf \"%s\\n\" \"$@\" > \"$0\"; cp \"$1\" \"$2\"' '" + args + "' %f '" + got + "'",
                            t0_, error))
        << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(player.Copies().Folders().size(), 1u);
    const std::string folder = player.Copies().Folders()[0];
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(tmp_.path()));
    EXPECT_EQ(fs::path(folder).filename().string().rfind("tamloedit-play-", 0), 0u) << folder;
    // The script ends with code 0, so there is no message even though the end is seen at the very
    // start time.
    EXPECT_EQ(PollToEnd(player, t0_), std::vector<std::string>{});

    EXPECT_EQ(ReadText(args), folder + "/tamlo-play.nes\n" + got + "\n") << "one argument, a name of the editor's own";
    EXPECT_EQ(ReadFileBytes(got), Rom().CartridgeBytes());
    ExpectUserFileUntouched();
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_EQ(TmpEntries(), std::vector<std::string>{fs::path(folder).filename().string()})
        << "the copy stays after its emulator ended, until the next Play";

    // Each Play makes a new copy in a new folder and removes the earlier ones.
    ASSERT_TRUE(player.Play(S(), "true", t0_, error)) << error;
    // Still one folder after two plays, since the second Play drops the first copy once its own is
    // wanted.
    ASSERT_EQ(player.Copies().Folders().size(), 1u);
    const std::string second = player.Copies().Folders()[0];
    EXPECT_NE(second, folder);
    EXPECT_FALSE(fs::exists(folder));
    PollToEnd(player, t0_);
    EXPECT_TRUE(fs::exists(second + "/tamlo-play.nes"));
}

// A launcher hands the file on and returns at once (xdg-open, a wrapper that backgrounds the
// emulator): the copy must still be there when the emulator reads it. And with a shell wrapper,
// a file name of the user's cannot become a command, since %f never carries it.
TEST_F(EmulatorPlayTest, ALauncherFindsTheCopyAndNoFileNameRunsACommand) {
    // In the script below %f stands between double quotes. If this name were put there, its first
    // quote would close them and the shell would run the touch. The copy's fixed name
    // tamlo-play.nes goes there instead.
    const std::string hostile = dir_.Path("\"; touch PWNED; \".nes");
    ASSERT_TRUE(original_.Write(hostile)) << original_.error;
    S().Open(hostile);
    ASSERT_TRUE(S().Usable());
    const std::string got = dir_.Path("got.nes");
    // The player has to outlive the wait below, as its copies are removed when it goes.
    EmulatorPlayer player;
    std::string error;
    // The background part copies to a .part file first and then renames it, so got.nes appears
    // complete and the wait below cannot read half a file. The launcher itself exits with 0 at
    // once.
    ASSERT_TRUE(player.Play(S(), "sh -c '(sleep 0.3; cp \"%f\" \"$0.part\" && mv \"$0.part\" \"$0\") & exit 0' '" + got + "'", t0_, error)) << error;
    // Waits for the launcher alone; the background copy may still be asleep, hence the second wait
    // on the file.
    EXPECT_EQ(PollToEnd(player, t0_), std::vector<std::string>{});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // against a hang only
    while (!fs::exists(got) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The hostile file was opened fresh and not edited, so the copy equals the built cartridge.
    EXPECT_EQ(ReadFileBytes(got), original_.FileBytes()) << "the launcher's emulator found no copy";
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists(dir_.Path("PWNED")));
}

TEST_F(EmulatorPlayTest, AnEmulatorThatFailsAtOnceIsReportedAndOneThatFailsLaterIsNot) {
    using std::chrono::milliseconds;
    // A bad end is reported when seen 1.9 seconds after the start and not at 2.5, so the limit
    // lies between these. A clean end gives no message, however early. The @ marks where the
    // copy's path belongs; it comes last because these commands have no %f.
    const struct {
        const char* command;
        milliseconds endSeen;  // when the watch sees the end, after the start
        const char* message;   // empty: none
    } cases[] = {
        {"sh -c 'exit 3'", milliseconds(300),
         "Emulator zakończył pracę zaraz po uruchomieniu (kod wyjścia 3).\nsh -c 'exit 3' @"},
        {"sh -c 'kill -9 $$'", milliseconds(1900),
         "Emulator zakończył pracę zaraz po uruchomieniu (sygnał 9 (Killed)).\nsh -c 'kill -9 $$' @"},
        {"sh -c 'exit 3'", milliseconds(2500), ""},
        {"true", milliseconds(0), ""},
        {"sh -c 'read line || exit 0; exit 1'", milliseconds(0), ""},  // input from /dev/null: at its end at once
    };
    for (const auto& c : cases) {
        EmulatorPlayer player;
        std::string error;
        ASSERT_TRUE(player.Play(S(), c.command, t0_, error)) << c.command << ": " << error;
        // Read before the polling, as the expected message names the path of this player's copy.
        const std::string copy = player.Copies().Folders().at(0) + "/tamlo-play.nes";
        std::vector<std::string> expected;
        if (*c.message) {
            std::string text = c.message;
            text.replace(text.find('@'), 1, copy);
            expected.push_back(text);
        }
        EXPECT_EQ(PollToEnd(player, t0_ + c.endSeen), expected) << c.command;
        // The player lives for one pass of the loop, so the folder counted here is its own and the
        // earlier ones have gone with their players.
        EXPECT_EQ(TmpEntries().size(), 1u) << c.command;
    }
    EXPECT_EQ(TmpEntries(), std::vector<std::string>{}) << "the copies went with their players";
    ExpectUserFileUntouched();
}

TEST_F(EmulatorPlayTest, WhatCannotBeStartedIsReportedAndLeavesNoCopy) {
    // A file that exists but has no execute bit gets the same answer as a missing program, and so
    // does a folder in the third case.
    const std::string notExecutable = dir_.Path("not-a-program");
    WriteFileBytes(notExecutable, {'x'});
    // The blank makes the quotes necessary, both in the command and in the text of the error. This
    // file passes the search and fails only when the system tries to run it, by which time the
    // copy has been made: the message names its path, and the folder must still be gone
    // afterwards.
    const std::string badFormat = dir_.Path("bad format");
    WriteFileBytes(badFormat, {0x7F, 0x01, 0x02, 0x03});  // executable, but neither a program nor a script
    fs::permissions(badFormat, fs::perms::owner_all);
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"tamlo-no-such-emulator --rom %f", NoEmulatorText("tamlo-no-such-emulator")},
        {notExecutable + " %f", NoEmulatorText(notExecutable)},
        {dir_.path() + " %f", NoEmulatorText(dir_.path())},
        {"'" + badFormat + "' %f", "Nie udało się uruchomić emulatora.\n'" + badFormat + "' " + tmp_.path() +
                                       "/tamloedit-play-@/tamlo-play.nes\nExec format error"},
        {"emu 'unclosed", "W poleceniu emulatora brakuje zamykającego apostrofu (')."},
        {"   ", "Polecenie emulatora jest puste. Wpisz je w File > Preferences, np. „fceux %f”."},
    };
    for (const auto& c : cases) {
        EmulatorPlayer player;
        std::string error;
        EXPECT_FALSE(player.Play(S(), c.command, t0_, error)) << c.command;
        // The @ stands for the six random characters at the end of the folder's name.
        const size_t at = c.message.find('@');
        if (at == std::string::npos) {
            EXPECT_EQ(error, c.message) << c.command;
        } else {
            // The folder's random part.
            ASSERT_GT(error.size(), at + 6) << error;
            EXPECT_EQ(error.substr(0, at), c.message.substr(0, at));
            // Six characters in the error match one in the pattern, so the rest starts at + 6 in
            // one and at + 1 in the other.
            EXPECT_EQ(error.substr(at + 6), c.message.substr(at + 1));
        }
        EXPECT_FALSE(player.Watching());
        EXPECT_TRUE(player.Copies().Folders().empty()) << c.command;
        EXPECT_EQ(TmpEntries(), std::vector<std::string>{}) << c.command;
    }
    ExpectUserFileUntouched();
    EXPECT_TRUE(recordedMessages.empty());
}

// Play from this level: the emulator gets the start copy of the edited cartridge; a level the game
// never starts is refused with its reason, before any copy or emulator.
TEST_F(EmulatorPlayTest, PlayFromALevelHandsOverTheStartCopyOrRefusesWithItsReason) {
    const std::string got = dir_.Path("got.nes");
    EmulatorPlayer player;
    std::string error;
    // The last argument is the level to start from; the other plays leave it out and get the plain
    // edited cartridge.
    ASSERT_TRUE(player.Play(S(), "cp %f '" + got + "'", t0_, error, 7)) << error;
    PollToEnd(player, t0_);
    // MakeStartCopy changes the bytes in place, so it works on a copy of the edited cartridge here
    // and the one in the editor stays as it is.
    std::vector<uint8_t> expected = Rom().CartridgeBytes();
    ASSERT_EQ(MakeStartCopy(expected, 7), StartRefusal::kNone);
    // Without a difference the comparison below would also pass for a Play that ignored the level.
    ASSERT_NE(expected, Rom().CartridgeBytes());
    EXPECT_EQ(ReadFileBytes(got), expected);
    // The copy stays for a launcher until the next Play or the editor's end.
    const std::vector<std::string> kept = TmpEntries();
    EXPECT_EQ(kept.size(), 1u);

    // Level 16 is within the range but cannot be a start, and 50 is the first number past the last
    // level, 49; the two are refused with different reasons.
    const struct {
        int level;
        const char* message;
    } refused[] = {
        {16, "Nie można zagrać od planszy 16: gra nigdy jej nie zaczyna."},
        {50, "Nie można zagrać od planszy 50: gra ma plansze 0-49."},
    };
    for (const auto& c : refused) {
        // The command would leave a file named "started" behind, so its absence after the loop
        // shows that no emulator ran.
        EXPECT_FALSE(player.Play(S(), "touch '" + dir_.Path("started") + "'", t0_, error, c.level));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(player.Watching());
        EXPECT_EQ(TmpEntries(), kept) << "a refused Play made or removed a copy";
    }
    EXPECT_FALSE(fs::exists(dir_.Path("started")));
    ExpectUserFileUntouched();
}

TEST_F(EmulatorPlayTest, NothingIsPlayedWithoutAUsableCartridge) {
    S().Reset();
    EmulatorPlayer player;
    // Filled beforehand: Play must clear the old text, so the caller gets a refusal with no
    // message rather than a stale one.
    std::string error = "old";
    EXPECT_FALSE(player.Play(S(), "true %f", t0_, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(TmpEntries(), std::vector<std::string>{});
}

TEST_F(EmulatorPlayTest, TheEmulatorRunsApartFromTheEditor) {
    // A descriptor the editor has open, not closed on exec.
    const int fd = open(path_.c_str(), O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which the emulator has open in any case; only a
    // higher one can show whether a descriptor was passed on.
    ASSERT_GE(fd, 3);
    const std::string report = dir_.Path("report.txt");
    // Its process group, whether it sees the editor's descriptor, the signals it ignores and blocks.
    const std::string script = "read -r pid comm state ppid pgrp rest < /proc/$$/stat; "
                               "[ \"$pgrp\" = $$ ] && echo own-group; "
                               "[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && echo inherited; "
                               // Read by the process itself, after exec: the shell blocks signals
                               // around its own forks, which a child reading the shell's status may see.
                               "exec grep -E \"^Sig(Ign|Blk)\" /proc/self/status";
    EmulatorPlayer player;
    std::string error;
    // A blocked signal and an ignored one both pass through fork and exec unless they are reset.
    // They are set just around Play and put back before the ASSERT, so a failed start does not
    // leave the test program changed.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    const auto oldInt = signal(SIGINT, SIG_IGN);
    // The script stands between single quotes here, so it must not contain one itself. The braces
    // send the output of all its commands to $0, the report file.
    const bool played = player.Play(S(), "sh -c '{ " + script + "; } > \"$0\"' '" + report + "' %f", t0_, error);
    signal(SIGINT, oldInt);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fd);
    ASSERT_TRUE(played) << error;
    PollToEnd(player, t0_);

    std::istringstream lines(ReadText(report));
    std::string line;
    // A shell that is not the leader of its own process group prints nothing for the first test,
    // so the first line would then be a different one.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "own-group");
    // Starting with all bits set makes the checks fail if the report has no SigBlk or SigIgn line.
    unsigned long long ignored = ~0ull, blockedMask = ~0ull;
    while (std::getline(lines, line)) {
        EXPECT_NE(line, "inherited");
        // The label is 7 characters long, and stoull skips the blank space before the hexadecimal
        // mask.
        if (line.rfind("SigBlk:", 0) == 0) blockedMask = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
    }
    EXPECT_EQ(blockedMask, 0u) << "the editor's blocked signals stay blocked";
    // Signal n has bit n - 1 in the mask: SIGINT is 2, so the bit tested is 0x2.
    EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << "the editor's ignored SIGINT stays ignored";
}

TEST_F(EmulatorPlayTest, CopiesGoWithThePlayerAndTheEmulatorsKeepRunning) {
    // The emulator writes the result of its file test here: 1 when its copy is gone, 0 when it is
    // still there. An emulator ended together with the player would write nothing.
    const std::string mark = dir_.Path("still running");
    std::string folder;
    {
        // This scope ends while the emulator is still in its 0.3 second sleep, which puts the
        // player's end before the emulator's look at the file.
        EmulatorPlayer player;
        std::string error;
        // It copies its file once the player has gone: the copy is gone by then, the emulator not.
        ASSERT_TRUE(player.Play(S(), "sh -c 'sleep 0.3; [ -e \"$1\" ]; echo \"$?\" > \"$0\"' '" + mark + "' %f",
                                t0_, error))
            << error;
        folder = player.Copies().Folders().at(0);
        EXPECT_TRUE(fs::exists(folder + "/tamlo-play.nes"));
    }
    EXPECT_FALSE(fs::exists(folder));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // against a hang only
    // The player that watched the emulator is gone, so the mark file is the only sign that it has
    // finished.
    while (ReadText(mark).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadText(mark), "1\n") << "the emulator was ended, or still found its copy";
    ExpectUserFileUntouched();
}

}  // namespace
