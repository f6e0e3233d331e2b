// The font the level names are drawn with, and text drawn straight onto a screen surface.
#pragma once

#include <SDL/SDL_ttf.h>
#include <sys/stat.h>

#include <string>
#include <vector>

struct ScreenWrites;

extern const char* const kFontFileName;  // "Balcony Angels.ttf"

// One session's font. It remembers the file it came from, so that reopening an unchanged file
// keeps the font (FreeType's setup of a face is most of a typical level load).
class TextFont {
public:
    // Which file a font was read from; equal identities mean the same, unchanged file.
#ifdef _WIN32
    struct FileIdentity {
        unsigned long volume = 0;
        unsigned long long index = 0, size = 0, written = 0, created = 0;
        bool operator==(const FileIdentity& o) const = default;
    };
#else
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{}, changed{};
        bool operator==(const FileIdentity& o) const {
            return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
                   changed.tv_nsec == o.changed.tv_nsec;
        }
    };
#endif

    TextFont() = default;
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // Opens kFontFileName afresh.
    void Init();
    void Reopen(const char* path, int pointSize);
    void Close();
    TTF_Font* Get() const { return font_; }  // null when no font file could be opened

    // White text with its top-left corner at (x, y); draws nothing without a font.
    void Draw(ScreenWrites& screen, const char* text, int x, int y) const;

private:
    struct Opened {
        const TTF_Font* font = nullptr;
        std::string asked;                // the name given to Reopen
        std::vector<std::string> passed;  // names tried first, none of them a regular file then
        std::string from;                 // the name that gave the font
        FileIdentity file;                // and its file
    };
    void Open(const char* path);
    bool GivesOpenedFont(const char* path) const;

    TTF_Font* font_ = nullptr;
    Opened opened_;
};

// Where the font is looked for, in order, after the name given (the working directory for the
// usual relative name), by the program at `exePath`: the installed copy in ../share/tamloedit/
// beside bin/, the copy beside the program (the build folder), and one folder up (the tools and
// tests inside the build folder). Empty for a path without a folder.
std::vector<std::string> FontSearchPaths(const std::string& exePath);
