// The calls into the system of Emulator.h on Windows: programs are found along PATH's
// semicolon-separated folders as .exe files, started with CreateProcessW, and watched through
// their process handles (a started program's pid_t is its handle).
#include "editor/Emulator.h"

#include <windows.h>
// Windows names its own call ReplaceFile too, as a macro; this file means the one of FileIo.h.
#undef ReplaceFile

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "rom/FileIo.h"
#include "rom/Utf8Names.h"

namespace {

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> folders;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = path.find(';', start);
        folders.push_back(path.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos) return folders;
        start = semicolon + 1;
    }
}

bool HasFolder(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

bool EndsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".exe" || end == ".com";
}

// A regular file with a program's extension (CreateProcessW starts nothing else without a shell).
bool IsProgramFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithExe(path);
}

// The program `name` stands for: itself, or with .exe added when it has no program's extension.
std::string ProgramAt(const std::string& name) {
    if (IsProgramFile(name)) return name;
    if (!EndsWithExe(name) && IsProgramFile(name + ".exe")) return name + ".exe";
    return {};
}

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
    return wide.empty() ? "błąd systemu " + std::to_string(code) : Utf8FromWide(wide);
}

// One argument as the C runtime of the started program splits its command line again.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each is doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// No folders are added: Windows has no common place for emulators.
std::string EmulatorSearchPath(const std::string& path) { return path; }

std::string EmulatorSearchPath() {
    const wchar_t* path = _wgetenv(L"PATH");
    return EmulatorSearchPath(path ? Utf8FromWide(path) : std::string());
}

std::string FindProgram(const std::string& name, const std::string& searchPath) {
    if (name.empty()) return {};
    if (HasFolder(name)) return ProgramAt(name);
    for (const std::string& folder : SplitPath(searchPath)) {
        const std::string found = ProgramAt((folder.empty() ? std::string(".") : folder) + "\\" + name);
        if (!found.empty()) return found;
    }
    return {};
}

std::string EndText(int waitStatus) {
    // A crash ends a program with an NTSTATUS code, which reads best in hexadecimal.
    const auto code = uint32_t(waitStatus);
    if (code >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
        return std::string("kod wyjścia ") + hex;
    }
    return "kod wyjścia " + std::to_string(code);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args, pid_t& pid, std::string& reason) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        line += Quoted(WideFromUtf8(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles of the editor's are inherited; a group of its own keeps Ctrl+C in the editor's
    // console from ending it.
    if (!CreateProcessW(WideFromUtf8(program).c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process)) {
        reason = SystemText(GetLastError());
        return false;
    }
    CloseHandle(process.hThread);
    pid = pid_t(reinterpret_cast<intptr_t>(process.hProcess));
    return true;
}

std::optional<int> ProgramEnded(pid_t pid) {
    const HANDLE process = reinterpret_cast<HANDLE>(intptr_t(pid));
    const DWORD waited = WaitForSingleObject(process, 0);
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    DWORD code = 0;
    // A handle that cannot be waited on would leave the watch waiting forever: counted as a success.
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) code = 0;
    CloseHandle(process);
    return int(code);
}

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 2];
    const DWORD n = GetTempPathW(DWORD(std::size(folder)), folder);
    if (n == 0 || n >= std::size(folder)) return ".";
    std::string path = Utf8FromWide(std::wstring(folder, n));
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

std::string PlayCopies::Write(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string parent = TemporaryFolder();
    std::string folder;
    DWORD failure = ERROR_ALREADY_EXISTS;
    uint64_t x = GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 32) ^ uint64_t(folders_.size()) << 20;
    for (int attempt = 0; attempt < 100 && failure == ERROR_ALREADY_EXISTS; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            suffix += kChars[(x >> 33) % 62];
        }
        folder = parent + "\\tamloedit-play-" + suffix;
        failure = CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr) ? 0 : GetLastError();
    }
    if (failure != 0) {
        error = "Nie udało się zapisać kopii planszy dla emulatora.\n" + parent + "\n" + SystemText(failure);
        return {};
    }
    folders_.push_back(folder);
    const std::string copy = folder + "\\" + name;
    std::string message, reason;
    if (!ReplaceFile(copy, bytes, message, &reason, LinkRule::Replace)) {
        error = "Nie udało się zapisać kopii planszy dla emulatora.\n" + copy + "\n" + reason;
        Remove(copy);
        return {};
    }
    return copy;
}

void PlayCopies::Remove(const std::string& copy) {
    const std::string folder = FolderOf(copy);
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (*it != folder) continue;
        std::error_code ignored;  // nothing to tell anyone at this point
        std::filesystem::remove_all(PathFromUtf8(folder), ignored);
        folders_.erase(it);
        return;
    }
}

void PlayCopies::RemoveAll() {
    std::error_code ignored;
    for (const std::string& folder : folders_) std::filesystem::remove_all(PathFromUtf8(folder), ignored);
    folders_.clear();
}
