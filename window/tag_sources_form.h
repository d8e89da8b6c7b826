#pragma once
// The dialog "Tags" of the settings page: where a queued job's tag comes
// from. "Source tags" takes the tags the source carries; "Split images by
// their cue sheet" queues an image that holds a cue sheet as its tracks;
// "Tags from file names" matches a pattern against the source's last folders
// and name where the source gives none, with a preview of what the pattern gives on the
// selected job's path (or an example path when no job is queued). Below,
// "Output names": the pattern the MP3s' folders and names are made from,
// with the full MP3 path it gives the selected job (or an example job) or,
// while the pattern is refused, the pattern in red and "Refused:" with the
// reason; "Copy cover" and "ID3v2 tag". The preview lines wrap (a path at its
// folders) and the dialog is as tall as they need.

#include <string>

#include "ui/ui.h"

class MainWindow;

class TTagSourcesForm : public ui::ModalForm {
public:
    explicit TTagSourcesForm(MainWindow& window);

    ui::Panel* Panel1 = nullptr;
    ui::Toggle* SourceTagsCheck = nullptr;  // "Source tags"
    // "Split images by their cue sheet": a FLAC, WavPack or Monkey's Audio
    // image that holds a sheet is queued as its tracks
    ui::Toggle* SplitCueCheck = nullptr;
    ui::Toggle* NameTagsCheck = nullptr;    // "Tags from file names"
    ui::Edit* NamePattern = nullptr;
    ui::Label* ExamplePath = nullptr;       // the path the preview matches
    ui::Label* Preview = nullptr;           // what the pattern gives it
    ui::Button* CancelButton = nullptr;     // "Close"
    // ---- output names
    ui::Label* OutputLabel = nullptr;       // "Output names"
    ui::Edit* OutputPattern = nullptr;      // empty: the source's name
    ui::Label* OutputPreview = nullptr;     // "MP3: C:\...\01 - Title.mp3", or "Refused: " and why
    ui::Toggle* CopyCoverCheck = nullptr;   // "Copy cover"
    ui::Toggle* Id3v2Check = nullptr;       // "ID3v2 tag": the setting WritesId3v2, as in the tag dialog

    // The path the preview is shown on.
    std::string examplePath() const;
    // The window's rules from the controls, and the preview anew.
    void Changed();

private:
    // The controls top to bottom, each preview as tall as its lines, and the dialog around them.
    void layOut();
    MainWindow& window_;
};
