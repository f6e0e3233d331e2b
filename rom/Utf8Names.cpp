/*
 * Carries names and arguments between UTF-8 strings and the platform's own form. On Windows a path
 * passes through UTF-16 in either direction, and the argument object points the caller's argc and
 * argv at strings it owns; elsewhere the bytes go through unchanged. Text meant for display takes
 * a separate route, the same on both sides: it is walked one character at a time, and bytes that
 * fail the validity check are written as hex escapes.
 */
#include "rom/Utf8Names.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// The length of the valid UTF-8 character at text[i] (1-4), or 0 when none begins there: no
// overlong forms, no surrogates, nothing above U+10FFFF.
size_t CharacterLength(const std::string& text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first character that needs three bytes; a lower second byte
        // would be an overlong form. In the same way ED 9F BF is U+D7FF, the last one before the
        // surrogates.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Checked before the following bytes are read, so a character cut off by the end of the text
    // counts as invalid.
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string ReadableText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharacterLength(text, i);
        if (length) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        // One byte is taken, not the whole failed sequence, so a good character right after it
        // survives: E2 82 41 becomes \xE2\x82A.
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

#ifdef _WIN32

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    // The first call just measures. The length is passed explicitly, so no terminating NUL is
    // counted in n.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::filesystem::path PathFromUtf8(const std::string& name) { return std::filesystem::path(WideFromUtf8(name)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

Utf8Arguments::Utf8Arguments(int& argc, char**& argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;  // out of memory: the code page's arguments are better than none
    for (int i = 0; i < count; ++i) args_.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    // Pointers are taken once args_ is complete, because growing the vector may move its strings
    // and leave earlier pointers dangling.
    for (std::string& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    argc = count;
    argv = argv_.data();
}

#else

std::filesystem::path PathFromUtf8(const std::string& name) { return std::filesystem::path(name); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

Utf8Arguments::Utf8Arguments(int&, char**&) {}

#endif
