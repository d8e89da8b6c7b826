/*
 * Edits the rules for reading tags and naming output, with live previews. There is no separate
 * step of accepting: each click or keystroke runs Changed, which copies all controls into the main
 * window, renews the previews and lays the rows out again. Closing therefore undoes nothing. The
 * constructor fills the controls from the window first, connects the handlers next and then calls
 * Changed once itself.
 */
#include "window/tag_sources_form.h"

#include <optional>

#include "window/main_window.h"
#include "tags/job_tags.h"
#include "utils/paths.h"

namespace {

constexpr int kClientWidth = 420;
// Leaves 8 pixels on each side: 8 + 404 = 412 of 420. The indented boxes end at the same edge, 26
// + 386 = 412.
constexpr int kInner = kClientWidth - 16;
constexpr int kIndent = 26;  // the boxes and previews under their check box or caption

}  // namespace

TTagSourcesForm::TTagSourcesForm(MainWindow& window) : ui::ModalForm("TagSourcesForm"), window_(window) {
    setCaption("Tags");
    Panel1 = make<ui::Panel>(this, "Panel1");

    // Only the widths are fixed here; layOut places the rows.
    SourceTagsCheck = make<ui::Toggle>(Panel1, "SourceTagsCheck", "Source tags");
    SourceTagsCheck->setBounds(8, 8, kInner, 16);
    SplitCueCheck = make<ui::Toggle>(Panel1, "SplitCueCheck", "Split images by their cue sheet");
    SplitCueCheck->setBounds(8, 0, kInner, 16);
    NameTagsCheck = make<ui::Toggle>(Panel1, "NameTagsCheck", "Tags from file names");
    NameTagsCheck->setBounds(8, 0, kInner, 16);
    NamePattern = make<ui::Edit>(Panel1, "NamePattern");
    NamePattern->setBounds(kIndent, 0, kInner - 18, 21);
    ExamplePath = make<ui::Label>(Panel1, "ExamplePath");
    Preview = make<ui::Label>(Panel1, "Preview");
    OutputLabel = make<ui::Label>(Panel1, "OutputLabel", "Output names");
    OutputLabel->setBounds(8, 0, kInner, 16);
    OutputPattern = make<ui::Edit>(Panel1, "OutputPattern");
    OutputPattern->setBounds(kIndent, 0, kInner - 18, 21);
    OutputPreview = make<ui::Label>(Panel1, "OutputPreview");
    // The width is set before any height is asked for, because the number of lines in a wrapped
    // text depends on it.
    for (ui::Label* preview : {ExamplePath, Preview, OutputPreview}) {
        preview->setWrapped(true);
        preview->setBounds(kIndent, 0, kInner - 18, 16);
    }
    CopyCoverCheck = make<ui::Toggle>(Panel1, "CopyCoverCheck", "Copy cover");
    CopyCoverCheck->setBounds(8, 0, 110, 16);
    Id3v2Check = make<ui::Toggle>(Panel1, "Id3v2Check", "ID3v2 tag");
    Id3v2Check->setBounds(126, 0, 110, 16);
    CancelButton = make<ui::Button>(Panel1, "CancelButton", "Close");
    CancelButton->setBounds(kClientWidth - 88, 0, 80, 26);

    // Filled before the handlers are connected. Changed copies every control back, so a run
    // halfway through would overwrite the window's settings with controls still empty.
    const TagRules& rules = window_.IntakeTags;
    SourceTagsCheck->setDown(rules.fromSources);
    SplitCueCheck->setDown(rules.splitsImages);
    NameTagsCheck->setDown(rules.fromNames);
    NamePattern->setText(rules.namePattern);
    OutputPattern->setText(window_.OutputPattern);
    CopyCoverCheck->setDown(window_.CopiesCover);
    Id3v2Check->setDown(window_.WritesId3v2);

    SourceTagsCheck->OnClick = [this] { Changed(); };
    SplitCueCheck->OnClick = [this] { Changed(); };
    NameTagsCheck->OnClick = [this] { Changed(); };
    NamePattern->OnChange = [this] { Changed(); };
    OutputPattern->OnChange = [this] { Changed(); };
    CopyCoverCheck->OnClick = [this] { Changed(); };
    Id3v2Check->OnClick = [this] { Changed(); };
    CancelButton->OnClick = [this] { endModal(IDCANCEL); };
    OnKeyDown = [this](int key, bool& handled) {
        // Other keys return with handled untouched and go on to the focused control.
        if (key != VK_ESCAPE) return;
        handled = true;
        endModal(IDCANCEL);
    };
    createHandle();
    // Brings up the previews and the first layout, which no handler has done yet.
    Changed();
}

// Prefers a real path: the first selected job, then the first job of the list, and only with an
// empty list one made up to suit the pattern.
std::string TTagSourcesForm::examplePath() const {
    const batch::Batch& jobs = window_.Batch;
    if (jobs.firstSelected() >= 0) return jobs.job(jobs.firstSelected()).Wave.Path;
    if (jobs.count() > 0) return jobs.job(0).Wave.Path;
    return ExamplePathFor(NamePattern->text());
}

void TTagSourcesForm::Changed() {
    TagRules& rules = window_.IntakeTags;
    rules.fromSources = SourceTagsCheck->down();
    rules.splitsImages = SplitCueCheck->down();
    rules.fromNames = NameTagsCheck->down();
    rules.namePattern = NamePattern->text();
    // The pattern is stored even while its box is disabled, so it is still there when the check
    // box is set again.
    NamePattern->setEnabled(rules.fromNames);
    const std::string path = examplePath();
    ExamplePath->setCaption("Name: " + path);
    Preview->setCaption(NamePatternPreview(rules.namePattern, path));

    // Stored before NamingInForce is called below, so that the check and the preview find the new
    // choice in the window.
    window_.OutputPattern = OutputPattern->text();
    window_.CopiesCover = CopyCoverCheck->down();
    window_.WritesId3v2 = Id3v2Check->down();
    // The selected job's MP3, else the example job's. A refused pattern is
    // marked in its box and named as such, since Encode starts nothing with it.
    const batch::Batch& jobs = window_.Batch;
    const TFileData* job = jobs.firstSelected() >= 0 ? &jobs.job(jobs.firstSelected()) : nullptr;
    const batch::NamingRules naming = window_.NamingInForce();
    const std::optional<std::string> problem = batch::NamingProblemOf(job, naming);
    // Set on each run, so the mark goes away as soon as the pattern is accepted.
    OutputPattern->setInvalid(problem.has_value());
    OutputPreview->setCaption(problem ? "Refused: " + *problem : batch::OutputPreview(job, naming));
    // Has to follow the captions, since their text decides how high the previews are.
    layOut();
}

// Stacks the rows from the top down, each one starting where the previous one and its gap end.
// SourceTagsCheck stays at 8, so SplitCueCheck starts at 32, NameTagsCheck at 32 + 16 + 8 = 56 and
// NamePattern at 76. A preview that wraps to another line pushes everything below it down.
void TTagSourcesForm::layOut() {
    int top = SourceTagsCheck->top() + 24;
    auto place = [&top](ui::Control* control, int height, int gapBelow) {
        control->setBounds(control->left(), top, control->width(), height);
        top += height + gapBelow;
    };
    place(SplitCueCheck, 16, 8);
    place(NameTagsCheck, 16, 4);
    place(NamePattern, 21, 6);
    place(ExamplePath, ExamplePath->textHeight(), 2);
    place(Preview, Preview->textHeight(), 12);
    place(OutputLabel, 16, 2);
    place(OutputPattern, 21, 5);
    place(OutputPreview, OutputPreview->textHeight(), 6);
    // Sets the top without moving on, so that Id3v2Check lands beside it in the same row.
    CopyCoverCheck->setTop(top);
    place(Id3v2Check, 16, 12);
    place(CancelButton, 26, 8);
    // By now top includes the gap below the last button, so it is the full height, and the dialog
    // grows and shrinks with the previews.
    Panel1->setBounds(0, 0, kClientWidth, top);
    setDialogClientSize(kClientWidth, top);
}
