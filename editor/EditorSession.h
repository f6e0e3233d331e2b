// One view of a document and the commands by which every front end (the window, the tools, the
// tests, the benchmarks, the fuzzers) works on them. A session makes its own document or shares
// one with other sessions: each repaints from the document's notices, so an edit made through one
// shows in all. Sessions on different documents share nothing and may run on their own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/Document.h"
#include "editor/MapTool.h"
#include "editor/ViewState.h"
#include "level/LevelView.h"
#include "rom/Cartridge.h"
#include "rom/FileStamp.h"
#include "widgets/Surface.h"

class EditorSession : private ToolHost {
public:
    // Whether the session makes its screen surface itself (headless front ends) or the front
    // end has made one and lends it (the window's panel, with SetScreen).
    enum class Screen { Owned, Borrowed };

    // The start-up: banks, tables, the two widgets, the message sink.
    explicit EditorSession(MessageSink messages = {}, Screen screen = Screen::Owned);
    // A further view of a document another session made.
    EditorSession(std::shared_ptr<Document> document, Screen screen = Screen::Owned);
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // False when an owned screen surface could not be made.
    bool HasScreen() const { return view_.widgets.screen.surface != nullptr; }
    // The surface the view composes onto; it must outlive the session or be replaced first.
    void SetScreen(SDL_Surface* surface);
    SDL_Surface* ScreenSurface() const { return view_.widgets.screen.surface; }

    // What a view announces of itself, beside the document's notices: another level shown, a view
    // scrolled, the tool or grid changed, or anything the status bar shows (the pointer's place,
    // the selection, the last command's notice).
    enum class ViewNotice { Level, Scroll, Tool, Status };
    using ViewSubscription = Notifier<ViewNotice>::Subscription;
    [[nodiscard]] ViewSubscription ListenView(Notifier<ViewNotice>::Listener listener) {
        return viewNotices_.Listen(std::move(listener));
    }

    Document& document() { return doc_; }
    const Document& document() const { return doc_; }
    const std::shared_ptr<Document>& sharedDocument() const { return docOwner_; }
    ViewState& state() { return st_; }
    const ViewState& state() const { return st_; }
    LevelView& view() { return view_; }

    // --- Commands

    // Open reads a file (an empty journal; the first level shown). A file that cannot be read, or
    // whose first level turns out damaged, brings the "Error" box with the file's name and the
    // reason. OpenBytes takes a cartridge file's bytes in the same way and shows `level`, or none
    // for -1 (front ends that load levels themselves).
    void Open(const std::string& path);
    void OpenBytes(const std::vector<uint8_t>& fileBytes, int level = 0);
    // Puts the session back as it was made: no usable cartridge, zero banks, an empty journal,
    // blank tables, no level, selection, grab or pointer, and the widgets made anew. The screen and
    // the font stay, so a front end that works through many cartridges reads the font once.
    void Reset();
    // Writes the whole cartridge; true when every byte reached the file, which then becomes the
    // file Save writes. A name holding a wildcard (* or ?) is refused with a message.
    bool SaveAs(const std::string& path);
    // Writes the whole cartridge to the file last opened or saved. The first Save over a file in
    // this session first keeps what the file holds beside it, in BackupPath; when that fails
    // nothing is written. A file another program changed since this session last read or wrote it
    // (ChangedOnDisk) is written over only with SaveOver::Changed, and its version is kept as the
    // backup first, whatever the session kept before. False when nothing was written (no file, no
    // usable cartridge, a changed file, a failure).
    enum class SaveOver { Unchanged, Changed };
    bool Save(SaveOver over = SaveOver::Unchanged);
    // Whether the file Save writes no longer holds what this session last read from it or wrote.
    bool ChangedOnDisk() const;
    // The file last opened or saved, or empty when there is none.
    const std::string& Path() const { return path_; }
    static std::string BackupPath(const std::string& path) { return path + ".bak"; }

    // Shows level n as the cursor keys and Open do: loads it, shows it, drops the object selection.
    void ShowLevel(int n);
    // Loads level n without showing it (for front ends that draw levels themselves); false when
    // damage stopped the load.
    bool LoadLevel(int n);
    // The left (-1) or right (+1) cursor key.
    void StepLevel(int direction);
    // Shows the level a jump leads to, as the cursor keys would; nothing when it is the level shown.
    void JumpLevel(int delta);
    int Level() const { return st_.level.level; }
    bool Usable() const { return doc_.cart.usable; }
    // Counts the cartridge as usable again after a damage report, keeping everything loaded.
    void ClearDamage() { doc_.cart.usable = true; }

    // Undo and redo of the journal's edit steps. A step of another level first shows that level, as
    // the cursor keys would. False when there was nothing to do (no usable cartridge, a drag under
    // way, or no step).
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // What undo or redo would take back or make again, as the Edit menu names it ("pędzel
    // (14 pól)"); empty when there is nothing to do. After either, the notice names the step.
    std::string UndoName() const;
    std::string RedoName() const;
    // A notice from the front end (a Play started), shown until the next command's.
    void SetNotice(std::string text);
    // True when the bytes differ from what the last Open or Save as left in a file.
    bool HasUnsavedEdits() const { return doc_.journal.HasUnsavedEdits(); }
    // Save and Save as write: a usable cartridge, or edits made before damage was met in a later
    // level (the damage was in the file already; the edits must not be lost with it).
    bool Savable() const { return Usable() || HasUnsavedEdits(); }

    // The left mouse button and the pointer over the editor's picture, in screen pixels. A press
    // selects a cell, picks a square (writing it into the selected cell) or grabs an object, which
    // then follows the pointer as it moves until the release.
    void PointerPress(int x, int y);
    void PointerRelease(int x, int y);
    void PointerMove(int x, int y);
    // A wheel turned by `steps` notches (positive: up, or left) over the map or the picker scrolls it
    // by one square a notch, vertically or sideways; nothing elsewhere.
    void PointerWheel(int x, int y, int steps, bool sideways);

    // Scrolls the map view so that it is centred on content x, as far as the map allows.
    void ScrollMapTo(int contentX);
    const LevelView& view() const { return view_; }

    // The two widgets' presses, in content pixels. On the map the tool in use decides (a stamp
    // first); in the picker only Select writes the square into the selected cell.
    int MapClick(int x, int y);
    int PickerClick(int x, int y);

    // --- Squares and the palette, as their dialogs change them. A change begins, writes live (the
    // views repaint from the notices) and ends: kept as one undo step, or every byte put back and
    // no step left. Begin is refused, with a message box why, when the bytes do not all lie in the
    // level's own bank, and while another change or a drag is under way.

    bool BeginSquareChange(int square);
    bool BeginPaletteChange();
    bool ChangeOpen() const { return change_ != Change::None; }
    // Byte `index` of the square being changed: 0-15 its tile numbers (row by row), 16 its
    // sub-palettes (two bits a quarter: top left, top right, bottom left, bottom right).
    void SetSquareByte(int index, uint8_t value);
    // The square dialog's drag: every tile place (column, row of the square's 4 x 4) on the line
    // from place `from` to place `to` gets `tile`, as a brush stroke covers every cell between two
    // pointer positions, so a fast drag leaves no gap. Places outside the square are skipped.
    void PaintSquareTiles(Cell from, Cell to, uint8_t tile);
    uint8_t SquareByte(int square, int index) const;
    // Byte `index` of the level's palette: 0 the background colour, 1 + 3p + c colour c of sub-palette p.
    void SetPaletteByte(int index, uint8_t value);
    uint8_t PaletteByte(int index) const;
    void EndChange(bool keep);

    // --- Map tools (see Tool). Each edit is one undo step of map bytes of the level shown.

    void SetTool(Tool tool);
    Tool CurrentTool() const { return st_.tools.tool; }
    void SetGrid(bool on);
    bool Grid() const { return st_.tools.grid; }
    // The right button: drops a stamp; otherwise over a map cell, the eyedropper: the cell's square
    // becomes the picker's selected one (the picker scrolls to it), and nothing else changes.
    void PointerRightPress(int x, int y);
    // Escape: ends an object drag with the object put back and no step; else drops a stamp, else
    // clears the rectangle.
    void Escape();
    // The rectangle's squares (without one, the selected cell's) as clipboard text; empty without
    // a usable cartridge.
    std::string Copy();
    // A clipboard text becomes the stamp; false when it is refused, with a notice why.
    bool Paste(const std::string& text);
    // Every cell of the level shown that holds the selected cell's square gets the picker's
    // selected square; returns how many did.
    int ReplaceSquare();

    // One redraw cycle while the cartridge is usable: the pointer applied to a drag, then the
    // objects, both cursors and the composition.
    void DrawFrame();
    // Draws the level's objects into the map widget as the cycle does (no drag step, no cursors).
    void DrawObjects();
    // A picture of level n: loads it and paints its map whole into the map widget's content, and
    // with `withObjects` its objects too, to stay there (no name, picker, cursor or selection).
    // False when damaged data stopped it.
    bool PaintLevelPicture(int n, bool withObjects);

    // The status bar's fields: the level shown; the tool in use; the cell under the pointer and
    // the square it holds, the selected cell, the rectangle's size and the selected object; what
    // the last command did, where the picture does not show it; and a mark while there are unsaved
    // edits. Empty when not shown.
    struct StatusFields {
        std::string level, tool, place, notice, unsaved;
    };
    StatusFields Status();
    // The non-empty fields joined by " | ".
    std::string StatusText();

private:
    void BuildWidgets();
    void ApplyStep(const JournalStep& step, bool undo);
    bool Write(const std::string& path);
    // Keeps what `path` holds as its backup; false, after the "Error" box, when that fails.
    bool KeepBackup(const std::string& path);
    // Records what the file at `path` holds, just read or written whole as `content`, for
    // ChangedOnDisk.
    void Stamp(const std::string& path, const uint8_t* content, size_t size);
    // The tools' parts of a press, a move and a redraw cycle.
    // False, with a notice, when the picker's selection lies beyond the squares the level offers.
    bool SelectedSquareOffered();
    // What the map tools reach of the view (ToolHost).
    ToolState& Tools() override { return st_.tools; }
    bool SquareOffered() override { return SelectedSquareOffered(); }
    void PaintStroke(Cell to) override;
    void FillFrom(Cell cell) override;
    // The tool in use's class, or null for Select.
    const MapTool* ToolInUse() const;
    // Names the drag step a release ends: a brush stroke, an object moved or a range stretched.
    void NameDragStep();
    void PlaceStamp(Cell topLeft);
    void DrawToolMarks();  // the rectangle, and a stamp under the pointer
    // The map cell under the pointer, when the pointer is over the map's view; the picker's square
    // under it, or -1.
    std::optional<Cell> CellUnderPointer() const;
    int SquareUnderPointer() const;
    // The selected object as the status bar names it ("pająk: x 71, y 4–14"), its kind in the
    // user's language; empty without a selection.
    std::string SelectedObjectText() const;
    bool CellInView(Cell cell) const;
    void WriteCell(Cell cell, uint8_t square);
    // Cells given in row order: neighbours in the map's bytes go to the journal and the views as
    // one run each (a fill's whole map is one).
    void WriteCells(const std::vector<std::pair<Cell, uint8_t>>& cells);
    // Scrolls the map view the least that shows the whole of cell (x, y); the picker's the least
    // that shows a square.
    void RevealCell(int x, int y);
    void RevealSquare(int square);

    void Heard(const DocumentNotice& notice);
    // The pointer applied to a grabbed object: it follows, or the grab ends with the button.
    void ApplyDrag();
    // A drag (an object, a brush stroke, a rectangle) past the map view's side scrolls the view.
    void ScrollAlongDrag();
    // The drag under way (an object, a stroke, a rectangle) taken to where the pointer is.
    void FollowPointer();
    // What an input command may have changed is announced as it ends, however it ends.
    struct AfterPointer {
        EditorSession& session;
        ~AfterPointer() {
            session.NoteScroll();
            session.Changed(ViewNotice::Status);
        }
    };
    void Changed(ViewNotice notice) { viewNotices_.Notify(notice); }
    // Announces Scroll when the map view's part or width changed since last announced.
    void NoteScroll();

    std::shared_ptr<Document> docOwner_;
    Document& doc_;
    ViewState st_;
    LevelView view_;
    Document::Subscription listening_;
    Notifier<ViewNotice> viewNotices_;
    int shownScrollX_ = -1, shownContentWidth_ = -1;
    SurfacePtr screen_;
    enum class Change { None, Square, Palette };
    Change change_ = Change::None;
    int changedSquare_ = 0;
    std::string path_;
    std::string notice_;
    std::set<std::string> backedUp_;  // files whose earlier content this session has kept
    std::optional<FileStamp> stamp_;  // of path_, as last read or written
    std::vector<uint8_t> written_;    // the file last saved; its memory is kept for the next save
};
