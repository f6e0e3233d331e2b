#include "app/Settings.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include "app/FileNames.h"
#ifdef __WXMSW__
#undef ReplaceFile  // Windows' own call of that name is a macro; this file means FileIo's
#endif
#include "rom/FileIo.h"

namespace {

// A settings file holds a few hundred bytes; a large file in its place is something else.
constexpr size_t kMaxFileSize = 64 * 1024;

const char* const kRecentGroup = "/recent";
const char* const kFolderKey = "/files/folder";
const char* const kZoomKey = "/view/zoom";
const char* const kGridKey = "/view/grid";
const char* const kOverviewKey = "/view/overview";
const char* const kWidthKey = "/window/width";
const char* const kHeightKey = "/window/height";
const char* const kMaximizedKey = "/window/maximized";
// A window larger than any screen is a damaged value, not a wish.
constexpr long kLargestWindow = 16384;
const char* const kEmulatorKey = "/emulator/command";
const char* const kLanguageKey = "/view/language";

bool KnownLanguage(const wxString& language) { return language.empty() || language == "pl" || language == "en"; }

void Note(const wxString& text) { std::fprintf(stderr, "tamloedit: settings: %s\n", text.utf8_str().data()); }

wxString Reason(int error) { return wxString::FromUTF8(error ? std::strerror(error) : "unknown error"); }

// wx reports lines it cannot parse through wxLog, which would show them in a message box, and a
// few inconsistencies through assertions, which would show a dialog: while the file is parsed
// both are taken here instead, to become the note.
class ParseMessages : public wxLog {
public:
    ParseMessages() : previous_(wxLog::SetActiveTarget(this)), previousAssert_(wxSetAssertHandler(OnAssert)) {
        current_ = this;
    }
    ~ParseMessages() override {
        current_ = nullptr;
        wxSetAssertHandler(previousAssert_);
        wxLog::SetActiveTarget(previous_);
    }
    ParseMessages(const ParseMessages&) = delete;
    ParseMessages& operator=(const ParseMessages&) = delete;

    // The first message, without the empty name wx gives a file read from memory.
    wxString First() const {
        wxString text = first_.BeforeFirst('\0');
        if (!text.StartsWith("file '', ", &text)) text.StartsWith("file '': ", &text);
        text.Trim();
        if (text.EndsWith(".")) text.RemoveLast();
        return text;
    }
    int Count() const { return count_; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Warning) Take(message);
    }

private:
    void Take(const wxString& message) {
        if (count_++ == 0) first_ = message;
    }
    static void OnAssert(const wxString&, int, const wxString&, const wxString&, const wxString& message) {
        if (current_) current_->Take(message.empty() ? wxString("inconsistent file") : message);
    }

    static inline ParseMessages* current_ = nullptr;  // asserts reach only a plain function
    wxLog* previous_;
    wxAssertHandler_t previousAssert_;
    wxString first_;
    int count_ = 0;
};

// What wx writes: lines of UTF-8 text. Binary junk would otherwise partly parse as entries.
bool IsText(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
    }
    return size == 0 || wxConvUTF8.ToWChar(nullptr, 0, data, size) != wxCONV_FAILED;
}

// Lines that are neither blank, a comment, a [group] nor a key=value entry: "line 3 is not a
// setting (and 2 more)", or empty when there are none. wx's own messages name such a line
// unevenly (an unclosed group's has no line number).
wxString OddLines(const std::vector<char>& bytes) {
    int first = 0, count = 0, number = 0;
    for (auto start = bytes.begin(); start != bytes.end(); ++number) {
        const auto end = std::find(start, bytes.end(), '\n');
        wxString line = wxString::FromUTF8(&*start, end - start);
        start = end == bytes.end() ? end : end + 1;
        line.Trim().Trim(false);
        bool good = line.empty() || line[0] == ';' || line[0] == '#' || (line[0] != '[' && line.Contains("="));
        if (line.StartsWith("[")) {
            wxString after = line.AfterFirst(']').Trim(false);
            good = line.Contains("]") && (after.empty() || after[0] == ';' || after[0] == '#');
        }
        if (!good && count++ == 0) first = number + 1;
    }
    if (!count) return wxString();
    wxString text = wxString::Format("line %d is not a setting", first);
    return count > 1 ? wxString::Format("%s (and %d more)", text, count - 1) : text;
}

std::unique_ptr<wxFileConfig> ConfigFrom(const void* data, size_t size) {
    wxMemoryInputStream in(data, size);
    auto config = std::make_unique<wxFileConfig>(in, wxConvUTF8);
    config->SetExpandEnvVars(false);  // a "$" in a file's name stays as it is
    return config;
}

// The file's entries: empty for a missing file, or for one that could not be read, with the
// reason in `problems`; damaged lines are left out and named in `problems`.
std::unique_ptr<wxFileConfig> ReadFile(const wxString& path, std::vector<wxString>& problems) {
    if (!wxFileName::Exists(path)) return ConfigFrom("", 0);
    if (wxFileName::DirExists(path)) {
        problems.push_back("a folder, not a file");
        return ConfigFrom("", 0);
    }
    if (!wxFileName::FileExists(path)) {
        problems.push_back("not a regular file");
        return ConfigFrom("", 0);
    }
    std::vector<char> bytes;
    {
        wxLogNull quiet;  // the reason goes into the note
        errno = 0;
        wxFileInputStream in(path);
        if (!in.IsOk()) {
            problems.push_back(Reason(errno));
            return ConfigFrom("", 0);
        }
        char chunk[4096];
        while (!in.Eof() && bytes.size() <= kMaxFileSize) {
            errno = 0;
            in.Read(chunk, sizeof chunk);
            if (in.GetLastError() != wxSTREAM_NO_ERROR && in.GetLastError() != wxSTREAM_EOF) {
                problems.push_back(Reason(errno));
                return ConfigFrom("", 0);
            }
            bytes.insert(bytes.end(), chunk, chunk + in.LastRead());
        }
    }
    if (bytes.size() > kMaxFileSize) {
        problems.push_back("too large for a settings file");
        return ConfigFrom("", 0);
    }
    // Windows' Notepad begins a UTF-8 file with a byte-order mark: it marks the text, it is none of it.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (bytes.size() >= 3 && std::equal(kByteOrderMark, kByteOrderMark + 3, bytes.begin())) {
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    }
    if (!IsText(bytes.data(), bytes.size())) {
        problems.push_back("not a text file");
        return ConfigFrom("", 0);
    }
    ParseMessages messages;
    std::unique_ptr<wxFileConfig> config = ConfigFrom(bytes.data(), bytes.size());
    if (const wxString odd = OddLines(bytes); !odd.empty()) {
        problems.push_back(odd);
    } else if (messages.Count()) {
        problems.push_back(messages.First());
    }
    return config;
}

// Writes the whole file through the safe replacement the cartridges use, so a failure at any
// point, or a signal, leaves the old file as it was and no temporary file beside it. The name is
// the editor's own: a link found there is replaced, not written through. Empty when done, else
// the reason.
wxString WriteOver(const wxString& path, wxFileConfig& config) {
    wxLogNull quiet;  // the reason goes into the note
    const wxString folder = wxFileName(path).GetPath();
    errno = 0;
    if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) {
        // mkdir's "File exists" for a file where one of the folders should be.
        return folder + ": " + (errno == EEXIST ? wxString("a file is in the way") : Reason(errno));
    }
    wxMemoryOutputStream out;
    if (!config.Save(out, wxConvUTF8)) return "cannot be written out";
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    std::string error, reason;
    if (!ReplaceFile(NameBytes(path), bytes, error, &reason, LinkRule::Replace)) return wxString::FromUTF8(reason);
    return wxString();
}

// "0" or "1", as wx writes a flag.
void ReadFlag(const wxFileConfig& config, const char* key, const char* name, bool& value,
              std::vector<wxString>& problems) {
    wxString text;
    if (!config.Read(key, &text)) return;
    text.Trim().Trim(false);
    if (text == "0" || text == "1") {
        value = text == "1";
    } else {
        problems.push_back(wxString::Format("%s \"%s\" is not 0 or 1", name, text));
    }
}

}  // namespace

Settings::Settings(int firstRecentId) : config_(ConfigFrom("", 0)), recent_(kRecentFiles, firstRecentId) {
    recent_.SetMenuPathStyle(wxFH_PATH_SHOW_ALWAYS);  // the same names in two folders stay apart
}

Settings::~Settings() = default;

wxString Settings::DefaultPath() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);  // $XDG_CONFIG_HOME, else ~/.config
    return wxFileName(paths.GetUserConfigDir() + "/tamloedit", "settings.ini").GetFullPath();
}

wxString Settings::KeptLanguage(const wxString& path) {
    std::vector<wxString> problems;
    wxString text;
    if (!ReadFile(path, problems)->Read(kLanguageKey, &text)) return wxString();
    text.Trim().Trim(false);
    return KnownLanguage(text) ? text : wxString();
}

void Settings::Load(const wxString& path) {
    path_ = path;
    std::vector<wxString> problems;
    std::unique_ptr<wxFileConfig> read = ReadFile(path, problems);
    // Damaged lines are not written back: the next save holds only what could be read.
    const bool damaged = !problems.empty();

    read->SetPath(kRecentGroup);
    recent_.Load(*read);
    read->SetPath("/");
    wxString text;
    if (read->Read(kFolderKey, &text)) lastFolder_ = text;
    if (read->Read(kZoomKey, &text)) {
        long zoom = 0;
        if (text.Trim().Trim(false).ToLong(&zoom) && zoom >= 1 && zoom <= kMaxZoom) {
            zoom_ = int(zoom);
        } else {
            problems.push_back(wxString::Format("zoom \"%s\" is not 1-%d", text, kMaxZoom));
        }
    }
    ReadFlag(*read, kGridKey, "grid", grid_, problems);
    ReadFlag(*read, kOverviewKey, "overview", overview_, problems);
    for (auto [key, name, value] : {std::tuple{kWidthKey, "width", &windowSize_.x}, std::tuple{kHeightKey, "height", &windowSize_.y}}) {
        if (!read->Read(key, &text)) continue;
        long number = 0;
        if (text.Trim().Trim(false).ToLong(&number) && number >= 1 && number <= kLargestWindow) {
            *value = int(number);
        } else {
            problems.push_back(wxString::Format("window %s \"%s\" is not 1-%ld", name, text, kLargestWindow));
        }
    }
    if (windowSize_.x <= 0 || windowSize_.y <= 0) windowSize_ = wxDefaultSize;
    ReadFlag(*read, kMaximizedKey, "maximized", maximized_, problems);
    if (read->Read(kEmulatorKey, &text)) emulatorCommand_ = text;
    if (read->Read(kLanguageKey, &text)) {
        text.Trim().Trim(false);
        if (KnownLanguage(text)) {
            language_ = text;
        } else {
            problems.push_back(wxString::Format("language \"%s\" is not pl or en", text));
        }
    }

    config_ = damaged ? ConfigFrom("", 0) : std::move(read);
    if (problems.empty()) return;
    wxString all = problems.front();
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    Note(path + ": " + all + ": using the defaults");
}

void Settings::SetZoom(int zoom) {
    if (zoom >= 1 && zoom <= kMaxZoom) zoom_ = zoom;
}

bool Settings::Save() {
    if (path_.empty()) return false;
    config_->SetPath(kRecentGroup);
    recent_.Save(*config_);
    config_->SetPath("/");
    config_->Write(kFolderKey, lastFolder_);
    config_->Write(kZoomKey, long(zoom_));
    config_->Write(kGridKey, long(grid_));
    config_->Write(kOverviewKey, long(overview_));
    if (windowSize_.x > 0 && windowSize_.y > 0) {
        config_->Write(kWidthKey, long(windowSize_.x));
        config_->Write(kHeightKey, long(windowSize_.y));
    }
    config_->Write(kMaximizedKey, long(maximized_));
    config_->Write(kEmulatorKey, emulatorCommand_);
    config_->Write(kLanguageKey, language_);

    const wxString failure = WriteOver(path_, *config_);
    if (failure.empty()) {
        lastSaveFailure_.clear();
        return true;
    }
    if (failure != lastSaveFailure_) Note(path_ + " not saved: " + failure);
    lastSaveFailure_ = failure;
    return false;
}
