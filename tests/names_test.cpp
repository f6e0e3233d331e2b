// File names in any bytes: the text shown for them, and what the file code makes of names and
// files at the edges (a folder's name beyond the system's limit, a large read, a link replaced).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/Utf8Names.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(ReadableTextTest, KeepsUtf8AndEscapesEveryOtherByte) {
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII", "/home/u/game.nes", "/home/u/game.nes"},
        {"Polish", "zażółć.nes", "zażółć.nes"},
        {"four bytes", "\xF0\x9F\x8E\xAE.nes", "\xF0\x9F\x8E\xAE.nes"},
        {"Latin-1", "gra-\xe9.nes", "gra-\\xE9.nes"},
        {"a lone continuation", "a\x80" "b", "a\\x80b"},
        {"cut at the end", "a\xE2\x82", "a\\xE2\\x82"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"bad third byte", "\xE2\x82x", "\\xE2\\x82x"},
        {"bytes F5-FF", "\xF5\xFF", "\\xF5\\xFF"},
        {"a NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadableText(c.text), c.shown) << c.what;
    // On Linux a name is its bytes: the path keeps them, and gives them back.
    const std::string latin = "/tmp/gra-\xe9.nes";
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(latin)), latin);
    int argc = 1;
    char name[] = "tamlo";
    char* args[] = {name, nullptr};
    char** argv = args;
    const Utf8Arguments utf8(argc, argv);
    EXPECT_EQ(argv, args);
}

TEST(FileEdgesTest, AFolderNameBeyondTheLimitLargeReadsAndLinksReplaced) {
    TempDir dir;
    std::string error, reason;
    // The temporary file's name alone would be too long: refused with the system's words.
    const std::string deep = dir.Path(std::string(PATH_MAX, 'd') + "/game.nes");
    EXPECT_FALSE(ReplaceFile(deep, {1, 2}, error, &reason));
    EXPECT_EQ(reason, std::strerror(ENAMETOOLONG));

    // A file of several MiB is read whole (into a buffer offered huge pages).
    std::vector<uint8_t> large(size_t(5) << 20);
    for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7);
    WriteFileBytes(dir.Path("large"), large);
    FileBytes read;
    ASSERT_TRUE(ReadWholeFile(dir.Path("large"), read, error, size_t(16) << 20)) << error;
    EXPECT_TRUE(std::equal(read.begin(), read.end(), large.begin(), large.end()));

    // LinkRule::Replace: a link is replaced whatever it leads to; the file it led to stays.
    WriteFileBytes(dir.Path("target"), {9});
    chmod(dir.Path("target").c_str(), 0444);
    fs::create_symlink(dir.Path("target"), dir.Path("name"));
    ASSERT_TRUE(ReplaceFile(dir.Path("name"), {1, 2, 3}, error, nullptr, LinkRule::Replace)) << error;
    EXPECT_FALSE(fs::is_symlink(dir.Path("name")));
    EXPECT_EQ(ReadFileBytes(dir.Path("name")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadFileBytes(dir.Path("target")), std::vector<uint8_t>{9});
    // ... but a regular file there keeps the usual rules: a read-only one is refused.
    EXPECT_FALSE(ReplaceFile(dir.Path("target"), {1}, error, &reason, LinkRule::Replace));
    EXPECT_EQ(reason, std::strerror(EACCES));

    // A file of another owner and group, writable by its group only: refused unless the caller
    // is in that group (only the superuser can make such a file here).
    if (geteuid() == 0) {
        WriteFileBytes(dir.Path("theirs"), {4});
        ASSERT_EQ(chown(dir.Path("theirs").c_str(), 54321, 54321), 0);
        chmod(dir.Path("theirs").c_str(), 0464);
        EXPECT_FALSE(ReplaceFile(dir.Path("theirs"), {5}, error, &reason));
        EXPECT_EQ(reason, std::strerror(EACCES));
        chmod(dir.Path("theirs").c_str(), 0446);
        EXPECT_TRUE(ReplaceFile(dir.Path("theirs"), {5}, error, &reason)) << error;
    }
}

TEST(CartridgeLayoutTest, EachKindCodeFindsItsRowAndOtherCodesNone) {
    for (const layout::KindLayout& kind : layout::kObjectKinds) {
        volatile int code = kind.code;  // looked up as the loader does, at run time
        EXPECT_EQ(layout::KindLayoutFor(code), &kind);
    }
    for (volatile int code : {-1, 1, 4, 7, 13, 255}) EXPECT_EQ(layout::KindLayoutFor(code), nullptr) << code;
}

}  // namespace
