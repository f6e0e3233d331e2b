// tamlo-export: writes pictures of a cartridge's levels, painted as the editor paints them.
//
// Every chosen level is drawn on its own; a level that cannot be drawn (damaged data, a map
// 0 squares wide, a file that cannot be written) gets a message and no file, the others are
// still written, and the exit status is then 1.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/EditorSession.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tools/LevelPicture.h"
#include "widgets/Surface.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kLevelCount = 50;

const char kUsageText[] =
    "usage: tamlo-export CARTRIDGE [--level N]... [--out DIR] [--objects|--no-objects]\n"
    "  Writes DIR/level-NN.png for each level N (0-49; all 50 without --level),\n"
    "  the whole map at one pixel per screen pixel, with the objects unless --no-objects.\n"
    "  DIR is the current directory unless --out names one; it is created when missing.\n";

struct Options {
    std::string cartridge;
    std::vector<int> levels;
    std::string outDir = ".";
    bool objects = true;
};

// The editor's message boxes of the level being drawn, each as one line.
std::vector<std::string> reports;
void RecordMessageBox(const char*, const char* text) {
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c != '\n') line += *c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    reports.push_back(line);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamlo-export: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

bool ParseLevel(const char* text, int& level) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value >= kLevelCount) return false;
    level = int(value);
    return true;
}

// 0 when the options were understood, else the exit status to end with.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--level") {
            int level;
            if (!hasValue || !ParseLevel(argv[i + 1], level)) {
                return UsageError("--level needs a level number from 0 to 49");
            }
            bool seen = false;
            for (int l : options.levels) seen = seen || l == level;
            if (!seen) options.levels.push_back(level);
            ++i;
        } else if (arg == "--out") {
            if (!hasValue || argv[i + 1][0] == '\0') return UsageError("--out needs a directory");
            options.outDir = argv[++i];
        } else if (arg == "--objects") {
            options.objects = true;
        } else if (arg == "--no-objects") {
            options.objects = false;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return -1;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else if (options.cartridge.empty()) {
            options.cartridge = arg;
        } else {
            return UsageError("only one cartridge file may be given");
        }
    }
    if (options.cartridge.empty()) return UsageError("no cartridge file given");
    if (options.levels.empty()) {
        for (int n = 0; n < kLevelCount; ++n) options.levels.push_back(n);
    }
    return 0;
}

// One line on a terminal, rewritten for each level; nothing when stderr is not a terminal.
struct Progress {
    bool shown = false;
    bool onLine = false;

    void Step(int done, int total, int level) {
        if (!shown) return;
        std::fprintf(stderr, "\rtamlo-export: level %02d (%d/%d)", level, done, total);
        onLine = true;
    }
    void EndLine() {
        if (onLine) std::fputc('\n', stderr);
        onLine = false;
    }
};

std::string PictureName(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level-%02d.png", level);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = ParseOptions(argc, argv, options)) return status < 0 ? 0 : status;

    std::error_code ec;
    if (std::filesystem::is_directory(options.cartridge, ec)) {
        std::fprintf(stderr, "tamlo-export: %s: is a directory, not a cartridge file\n", options.cartridge.c_str());
        return kFailed;
    }
    EditorSession session(RecordMessageBox);
    if (!session.HasScreen()) {
        std::fprintf(stderr, "tamlo-export: SDL cannot make the screen surface: %s\n", SDL_GetError());
        return kFailed;
    }
    if (romImage.LoadCartridge(options.cartridge) != 0) {
        std::fprintf(stderr, "tamlo-export: %s: cannot be opened: %s\n", options.cartridge.c_str(),
                     std::strerror(errno));
        return kFailed;
    }
    std::filesystem::create_directories(options.outDir, ec);
    if (ec || !std::filesystem::is_directory(options.outDir)) {
        std::fprintf(stderr, "tamlo-export: %s: cannot be used as the output directory%s%s\n",
                     options.outDir.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
        return kFailed;
    }

    const char* cartridge = options.cartridge.c_str();
    Progress progress;
    progress.shown = options.levels.size() == size_t(kLevelCount);
    int failures = 0;
    int done = 0;
    for (int level : options.levels) {
        progress.Step(++done, int(options.levels.size()), level);
        LevelPicture picture;
        reports.clear();
        const RenderStatus status = RenderLevel(level, options.objects, picture);
        std::string problem;
        if (status == RenderStatus::Damaged) {
            problem = "damaged level data, no picture written";
            for (const std::string& report : reports) problem += " (the editor reports: \"" + report + "\")";
        } else if (status == RenderStatus::NoMap) {
            problem = "the level's map is 0 squares wide, so there is no picture to write";
        } else if (status == RenderStatus::NoSurface) {
            problem = std::string("SDL cannot make the level's surfaces: ") + SDL_GetError();
        } else {
            const std::string path = (std::filesystem::path(options.outDir) / PictureName(level)).string();
            std::string error;
            if (!WritePng(path, picture, error)) problem = "cannot write the picture: " + error;
        }
        if (!problem.empty()) {
            progress.EndLine();
            std::fprintf(stderr, "tamlo-export: %s: level %d: %s\n", cartridge, level, problem.c_str());
            ++failures;
        }
    }
    progress.EndLine();
    if (failures > 0) {
        std::fprintf(stderr, "tamlo-export: %s: %d of %zu levels not written\n", cartridge, failures,
                     options.levels.size());
        return kFailed;
    }
    return 0;
}
