/*
 * Runs the dialogs around exporting the shown level to a map file with its tileset picture, and
 * importing such a map. Both functions do nothing without a usable session, ask for a file, pass
 * its path to the transfer code and show any failure in an error box. They return the chosen
 * file's folder even after a failure, so an empty result means that no file was chosen.
 */
#include "app/LevelMapMenu.h"
#include "app/Translate.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include "app/FileNames.h"
#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/LevelTransfer.h"
#include "rom/FileIo.h"

namespace {

// Pairs of label and patterns, split by bars as wx expects; a translation must keep the bars and
// the patterns.
const char kMapWildcard[] = "Mapy Tiled (*.tmx;*.tmj)|*.tmx;*.tmj|Wszystkie pliki (*)|*";

void ShowError(wxWindow* parent, const std::string& lead, const std::string& reason) {
    wxMessageBox(wxString::FromUTF8(ShortenLines(lead + "\n\n" + reason)), Tr("Błąd"),
                 wxOK | wxICON_ERROR, parent);
}

// The tileset as a PNG file's bytes, through wx's own PNG writer.
bool PngOf(const TilesetPicture& picture, std::vector<uint8_t>& png) {
    // wx can write PNG only once its handler is registered; the lookup keeps a second export from
    // adding another. wx owns the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // The final true tells wxImage not to free the pixels, which stay the picture's. The
    // const_cast is there for the constructor's signature; saving only reads them.
    wxImage image(picture.width, picture.height, const_cast<unsigned char*>(picture.rgb.data()), true);
    wxMemoryOutputStream out;
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG)) return false;
    png.resize(out.GetSize());
    out.CopyTo(png.data(), png.size());
    return true;
}

}  // namespace

wxString ExportLevelFromMenu(wxWindow* parent, EditorSession& session, const wxString& folder) {
    if (!session.Usable()) return {};
    char name[32];
    // Level 7 suggests "level-07.tmx", so that files sort in level order up to 99.
    std::snprintf(name, sizeof name, "level-%02d.tmx", session.Level());
    const wxString chosen = wxFileSelector(Tr("Eksportuj poziom"), folder, name, "tmx",
                                           Tr(kMapWildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent);
    if (chosen.empty()) return {};
    std::string path = NameBytes(chosen);
    // A name without an extension is meant as TMX.
    if (!MapFormatOfName(path)) path += ".tmx";
    std::string text, tilesetPath, error;
    TilesetPicture tileset;
    std::vector<uint8_t> png;
    const std::string lead = wxString::Format(Tr("Nie udało się wyeksportować poziomu %d."), session.Level()).utf8_string();
    // Each branch runs only if those before it passed, so nothing is written until the map and the
    // PNG are made and neither target is the open game's file. The tileset is written first; if
    // that fails, the map is not written.
    if (!ExportShownLevel(session, path, text, tilesetPath, tileset, error)) {
        ShowError(parent, lead, error);
    } else if (!PngOf(tileset, png)) {
        ShowError(parent, lead, tilesetPath);
    } else if (SameFile(path, session.Path()) || SameFile(tilesetPath, session.Path())) {
        ShowError(parent, lead, "To plik otwartej gry: " + session.Path());
    } else if (!ReplaceFile(tilesetPath, png, error) ||
               !ReplaceFile(path, std::vector<uint8_t>(text.begin(), text.end()), error)) {
        ShowError(parent, lead, error);
    }
    return wxFileName(chosen).GetPath();
}

wxString ImportLevelFromMenu(wxWindow* parent, EditorSession& session, const wxString& folder) {
    if (!session.Usable()) return {};
    const wxString chosen = wxFileSelector(Tr("Importuj poziom"), folder, wxEmptyString, wxEmptyString,
                                           Tr(kMapWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
    if (chosen.empty()) return {};
    const std::string path = NameBytes(chosen);
    std::string error;
    bool needsForce = false;
    // The first try is unforced. needsForce marks a refusal that the user may overrule, with the
    // reason in error; other failures go straight to the message at the end.
    if (!ImportLevelFile(session, path, false, error, &needsForce) && needsForce) {
        wxMessageDialog box(parent,
                            wxString::FromUTF8(ShortenLines(Tr("Mapa pochodzi z innego pliku gry albo z innego poziomu:").utf8_string() +
                                                            "\n" + error + "\n\n" + Tr("Zaimportować ją mimo to?").utf8_string())),
                            Tr("Importuj poziom"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        box.SetYesNoLabels(Tr("&Importuj"), Tr("&Anuluj"));
        // Declining shows no error box, since the user has just made that choice.
        if (box.ShowModal() != wxID_YES) return wxFileName(chosen).GetPath();
        // Without this the first try's reason would remain after a successful forced import and be
        // shown as a failure below.
        error.clear();
        ImportLevelFile(session, path, true, error);
    }
    if (!error.empty()) ShowError(parent, Tr("Nie zaimportowano mapy; nic się nie zmieniło.").utf8_string(), error);
    return wxFileName(chosen).GetPath();
}
