// tamlo-export: writes pictures of a cartridge's levels, painted as the editor paints them.
//
// A level that cannot be drawn (damaged data, a map 0 squares wide, a file that cannot be
// written) gets a message and no file, the others are still written, and the exit status is
// then 1. Nothing at all is written when a picture's name leads to the cartridge itself.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "rom/Utf8Names.h"
#include "tools/LevelPicture.h"
#include "widgets/Surface.h"

#ifndef TAMLO_VERSION
#define TAMLO_VERSION "unknown"
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kLevelCount = layout::kLevelCount;
constexpr int kLevelTheKeysSkip = layout::kSkippedLevel;

constexpr int kMaxJobs = 64;

const char kUsageLine[] =
    "usage: tamlo-export CARTRIDGE [--level N]... [--out DIR] [--objects|--no-objects] [--scale N] [--jobs N]\n";
const char kHelpText[] =
    "       tamlo-export --help | --version\n"
    "Writes DIR/level-NN.png for each chosen level, drawn as the editor shows it.\n"
    "  --level N     draw level N (0-49); may be repeated; without it the levels\n"
    "                the editor shows are drawn: 0-49 without 16\n"
    "  --out DIR     write into DIR, created when missing (default: the current directory)\n"
    "  --objects     draw the objects and their ranges (the default)\n"
    "  --no-objects  draw the map alone\n"
    "  --scale N     make each pixel N x N pixels (1-8, default 1)\n"
    "  --jobs N      draw N levels at a time (1-64, default: the number of processors);\n"
    "                the pictures are the same whatever N\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "Exit status: 0 every picture written, 1 something failed, 2 wrong arguments.\n";

struct Options {
    std::string cartridge;
    std::vector<int> levels;
    std::string outDir = ".";
    bool objects = true;
    bool objectsGiven = false;
    bool noObjectsGiven = false;
    int scale = 1;
    int jobs = 0;  // 0: one per processor
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamlo-export: %s\n%sTry 'tamlo-export --help' for more.\n", message.c_str(), kUsageLine);
    return kUsage;
}

// A whole decimal number from `low` to `high`.
bool ParseNumber(const char* text, int low, int high, int& number) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    number = int(value);
    return true;
}

// Exit status when parsing ends the program (help, version, usage errors), else -1.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--level") {
            int level;
            if (!value) return UsageError("--level needs a level number from 0 to 49");
            if (!ParseNumber(value, 0, kLevelCount - 1, level)) {
                return UsageError(std::string("--level needs a level number from 0 to 49, got '") + value + "'");
            }
            if (std::find(options.levels.begin(), options.levels.end(), level) == options.levels.end()) {
                options.levels.push_back(level);
            }
            ++i;
        } else if (arg == "--out") {
            if (!value || value[0] == '\0') return UsageError("--out needs a directory name");
            options.outDir = value;
            ++i;
        } else if (arg == "--scale") {
            if (!value) return UsageError("--scale needs a whole number from 1 to 8");
            if (!ParseNumber(value, 1, kMaxScale, options.scale)) {
                return UsageError(std::string("--scale needs a whole number from 1 to 8, got '") + value + "'");
            }
            ++i;
        } else if (arg == "--jobs") {
            if (!value) return UsageError("--jobs needs a whole number from 1 to 64");
            if (!ParseNumber(value, 1, kMaxJobs, options.jobs)) {
                return UsageError(std::string("--jobs needs a whole number from 1 to 64, got '") + value + "'");
            }
            ++i;
        } else if (arg == "--objects") {
            options.objectsGiven = true;
        } else if (arg == "--no-objects") {
            options.noObjectsGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageLine, stdout);
            std::fputs(kHelpText, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("tamlo-export " TAMLO_VERSION);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else if (options.cartridge.empty()) {
            options.cartridge = arg;
        } else {
            return UsageError("only one cartridge file may be given, got '" + options.cartridge + "' and '" + arg + "'");
        }
    }
    if (options.objectsGiven && options.noObjectsGiven) {
        return UsageError("--objects and --no-objects cannot be used together");
    }
    options.objects = !options.noObjectsGiven;
    if (options.cartridge.empty()) return UsageError("no cartridge file given");
    if (options.levels.empty()) {
        for (int n = 0; n < kLevelCount; ++n) {
            if (n != kLevelTheKeysSkip) options.levels.push_back(n);
        }
    }
    // Ascending order is the fast order for the painter, and the messages come in level order.
    std::sort(options.levels.begin(), options.levels.end());
    return -1;
}

// On a terminal one line, rewritten for each level, that messages and the summary replace;
// elsewhere nothing.
class Progress {
public:
    Progress() : shown_(isatty(STDERR_FILENO) == 1) {}

    void Step(int done, int total, int level) {
        if (!shown_) return;
        Clear();
        width_ = std::fprintf(stderr, "tamlo-export: level %02d (%d/%d)", level, done, total);
        std::fflush(stderr);
    }
    // Removes the progress line, so that a message can take its place.
    void Clear() {
        if (width_ > 0) std::fprintf(stderr, "\r%*s\r", width_, "");
        width_ = 0;
    }

private:
    bool shown_;
    int width_ = 0;
};

std::string PictureName(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level-%02d.png", level);
    return name;
}

std::string Levels(size_t count) { return std::to_string(count) + (count == 1 ? " level" : " levels"); }

}  // namespace

int main(int argc, char** argv) {
    const Utf8Arguments utf8(argc, argv);
    Options options;
    if (int status = ParseOptions(argc, argv, options); status >= 0) return status;
    const char* cartridge = options.cartridge.c_str();

    std::error_code ec;
    if (std::filesystem::is_directory(PathFromUtf8(options.cartridge), ec)) {
        std::fprintf(stderr, "tamlo-export: %s: is a directory, not a cartridge file\n", cartridge);
        return kFailed;
    }
    std::vector<std::string> paths;
    for (int level : options.levels) {
        paths.push_back(Utf8FromPath(PathFromUtf8(options.outDir) / PictureName(level)));
        // Writing the picture would replace the cartridge, and the user's game would be lost.
        if (SameFile(paths.back(), options.cartridge)) {
            std::fprintf(stderr,
                         "tamlo-export: %s: the picture %s would be written over the cartridge itself; "
                         "nothing written, choose another output directory\n",
                         cartridge, paths.back().c_str());
            return kFailed;
        }
    }

    RomImage rom;
    std::string reason;
    if (rom.LoadCartridge(options.cartridge, &reason) != 0) {
        std::fprintf(stderr, "tamlo-export: %s: cannot be opened: %s\n", cartridge, reason.c_str());
        return kFailed;
    }
    std::filesystem::create_directories(PathFromUtf8(options.outDir), ec);
    if (ec || !std::filesystem::is_directory(PathFromUtf8(options.outDir))) {
        std::fprintf(stderr, "tamlo-export: %s: cannot be used as the output directory%s%s\n",
                     options.outDir.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
        return kFailed;
    }

    // Each job has a painter of its own and takes the next level still to be drawn, so the levels
    // reach every painter in ascending order, the fast order, and the jobs end together.
    struct Outcome {
        RenderStatus status = RenderStatus::NoSurface;
        bool written = false;
        std::string error;  // why SDL or the file failed
    };
    const size_t total = options.levels.size();
    std::vector<Outcome> outcomes(total);
    Progress progress;
    std::mutex progressLock;
    size_t finished = 0;
    std::atomic<size_t> next{0};
    auto paint = [&] {
        LevelPainter painter(rom.banks);
        for (size_t i; (i = next++) < total;) {
            const int level = options.levels[i];
            LevelPicture picture;
            Outcome& outcome = outcomes[i];
            outcome.status = painter.Render(level, options.objects, picture);
            if (outcome.status == RenderStatus::NoSurface) outcome.error = SDL_GetError();
            if (outcome.status == RenderStatus::Rendered) {
                outcome.written = WritePng(paths[i], picture, options.scale, outcome.error);
            }
            const std::lock_guard<std::mutex> hold(progressLock);
            progress.Step(int(++finished), int(total), level);
        }
    };
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const size_t jobs = std::min<size_t>(options.jobs > 0 ? size_t(options.jobs) : processors, std::max<size_t>(total, 1));
    std::vector<std::thread> threads;
    for (size_t j = 1; j < jobs; ++j) {
        try {
            threads.emplace_back([&paint] {
                paint();
                ReleaseSdlThreadState();
            });
        } catch (const std::system_error&) {
            break;  // the system gives no more threads: the jobs there are draw every level
        }
    }
    paint();
    for (std::thread& thread : threads) thread.join();

    size_t written = 0;
    size_t damaged = 0;
    // Damage is reported level by level only once the file has shown a level that is not
    // damaged; until then the messages wait, since they may all amount to "not a cartridge".
    std::vector<std::string> waiting;
    bool onlyDamage = true;
    auto report = [&](const std::string& line) {
        progress.Clear();
        std::fprintf(stderr, "tamlo-export: %s: %s\n", cartridge, line.c_str());
    };
    for (size_t i = 0; i < total; ++i) {
        const int level = options.levels[i];
        const Outcome& outcome = outcomes[i];
        const std::string where = "level " + std::to_string(level) + ": ";
        if (outcome.status == RenderStatus::Damaged) {
            ++damaged;
            const std::string line = where + "damaged level data, no picture written";
            if (onlyDamage) waiting.push_back(line);
            else report(line);
            continue;
        }
        if (onlyDamage) {
            onlyDamage = false;
            for (const std::string& line : waiting) report(line);
            waiting.clear();
        }
        if (outcome.status == RenderStatus::NoMap) {
            report(where + "the level's map is 0 squares wide, so there is no picture to write");
        } else if (outcome.status == RenderStatus::NoSurface) {
            report(where + "SDL cannot make the level's surfaces: " + outcome.error);
        } else if (outcome.written) {
            ++written;
        } else {
            report(where + "cannot write the picture: " + outcome.error);
        }
    }
    if (onlyDamage && damaged > 0) {
        report("not a Tamlo cartridge: the level data is damaged in " +
               (total == 1 ? "level " + std::to_string(options.levels[0]) : "all " + std::to_string(total) + " chosen levels"));
        return kFailed;
    }
    if (written == total) {
        report(Levels(written) + " written to " + options.outDir);
        return 0;
    }
    report(std::to_string(written) + " of " + Levels(total) + " written to " + options.outDir + ", " +
           std::to_string(total - written) + " not written");
    return kFailed;
}
