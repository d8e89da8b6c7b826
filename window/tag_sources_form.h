#pragma once
// The dialog "Tags" of the settings page: where a queued job's tag comes
// from. "Source tags" takes the tags the source carries; "Tags from file
// names" matches a pattern against the source's last folders and name where
// the source gives none, with a preview of what the pattern gives on the
// selected job's path (or an example path when no job is queued). Below,
// "Output names": the pattern the MP3s' folders and names are made from,
// with the full MP3 path it gives the selected job (or an example job), and
// "Copy cover".

#include <string>

#include "ui/ui.h"

class MainWindow;

class TTagSourcesForm : public ui::ModalForm {
public:
    explicit TTagSourcesForm(MainWindow& window);

    ui::Panel* Panel1 = nullptr;
    ui::Toggle* SourceTagsCheck = nullptr;  // "Source tags"
    ui::Toggle* NameTagsCheck = nullptr;    // "Tags from file names"
    ui::Edit* NamePattern = nullptr;
    ui::Label* ExamplePath = nullptr;       // the path the preview matches
    ui::Label* Preview = nullptr;           // what the pattern gives it
    ui::Button* CancelButton = nullptr;     // "Close"
    // ---- output names
    ui::Label* OutputLabel = nullptr;       // "Output names"
    ui::Edit* OutputPattern = nullptr;      // empty: the source's name
    ui::Label* OutputPreview = nullptr;     // "MP3: C:\...\01 - Title.mp3", or why the pattern is refused
    ui::Toggle* CopyCoverCheck = nullptr;   // "Copy cover"

    // The path the preview is shown on.
    std::string examplePath() const;
    // The window's rules from the controls, and the preview anew.
    void Changed();

private:
    MainWindow& window_;
};
