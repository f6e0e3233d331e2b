// Safe replacement and the signals that end a program: while a temporary file is written,
// SIGINT, SIGTERM and SIGHUP remove it first (tests/tools/signals.sh and
// tests/window/window_signal_test.sh send them); here, what a replacement leaves behind it: every
// disposition as the program had it, and no temporary file even from many threads at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rom/FileIo.h"
#include "tests/support/TestSupport.h"

namespace {

void OwnHandler(int) {}

// The three dispositions, put back when the test ends.
class KeptDispositions {
public:
    KeptDispositions() {
        for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
    }
    ~KeptDispositions() {
        for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

private:
    struct sigaction saved_[3];
};

void Set(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void (*HandlerOf(int signal))(int) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceSignals, LeavesDefaultIgnoredAndOwnDispositionsAsTheyWere) {
    const KeptDispositions kept;
    Set(SIGINT, SIG_DFL);
    Set(SIGTERM, SIG_IGN);
    Set(SIGHUP, OwnHandler);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(ReplaceFile(dir.Path("game.nes"), {1, 2, 3}, error)) << error;  // new
    ASSERT_TRUE(ReplaceFile(dir.Path("game.nes"), {4, 5}, error)) << error;     // replaced
    EXPECT_FALSE(ReplaceFile(dir.Path("nowhere/game.nes"), {6}, error));       // failed
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGHUP), OwnHandler);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"game.nes"});
}

TEST(ReplaceSignals, ManyThreadsAtOnceEachGetTheirWholeFile) {
    // More replacements at once than are kept track of together: the others wait their turn.
    const KeptDispositions kept;
    for (int s : KeptDispositions::kSignals) Set(s, SIG_DFL);
    TempDir dir;
    constexpr int kThreads = 100;
    std::vector<std::string> errors(kThreads);
    std::vector<char> written(kThreads);  // not vector<bool>: each thread writes its own element
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const std::vector<uint8_t> bytes(size_t(1000 + t), uint8_t(t));
                written[size_t(t)] = ReplaceFile(dir.Path("file-" + std::to_string(t)), bytes, errors[size_t(t)]);
            });
        }
    }
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(written[size_t(t)]) << errors[size_t(t)];
        const std::vector<uint8_t> bytes(size_t(1000 + t), uint8_t(t));
        EXPECT_EQ(ReadFileBytes(dir.Path("file-" + std::to_string(t))), bytes);
        expected.push_back("file-" + std::to_string(t));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    for (int s : KeptDispositions::kSignals) EXPECT_EQ(HandlerOf(s), SIG_DFL) << s;
}

}  // namespace
