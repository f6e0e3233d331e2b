// File names and arguments as UTF-8 on every system. Windows keeps names in UTF-16 and hands a
// program its arguments in the local code page, so there names are converted at the edges.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The std::filesystem path of a UTF-8 name (its bytes as they are on POSIX systems).
std::filesystem::path PathFromUtf8(const std::string& name);
// The UTF-8 name of a path.
std::string Utf8FromPath(const std::filesystem::path& path);

// A text to show that may hold a file name in any bytes (Linux allows any but "/" and NUL; old
// archives leave Latin-1 names): valid UTF-8 as it is, each byte that is not part of a valid UTF-8
// character as "\xE9", so the name stays readable and tells its bytes apart.
std::string ReadableText(const std::string& text);

#ifdef _WIN32
// UTF-16 for the W calls of Windows, and back. Invalid UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
#endif

// The program's arguments as UTF-8. On Windows argc and argv are replaced by copies of the
// command line (GetCommandLineW) that live as long as this object; elsewhere they stay as given.
class Utf8Arguments {
public:
    Utf8Arguments(int& argc, char**& argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};
