#include "window/tag_sources_form.h"

#include "window/main_window.h"
#include "tags/job_tags.h"
#include "utils/paths.h"

namespace {

constexpr int kClientWidth = 420;
constexpr int kClientHeight = 252;

}  // namespace

TTagSourcesForm::TTagSourcesForm(MainWindow& window) : ui::ModalForm("TagSourcesForm"), window_(window) {
    setCaption("Tags");
    setDialogClientSize(kClientWidth, kClientHeight);
    Panel1 = make<ui::Panel>(this, "Panel1");
    Panel1->setBounds(0, 0, kClientWidth, kClientHeight);

    const int inner = kClientWidth - 16;
    SourceTagsCheck = make<ui::Toggle>(Panel1, "SourceTagsCheck", "Source tags");
    SourceTagsCheck->setBounds(8, 8, inner, 16);
    NameTagsCheck = make<ui::Toggle>(Panel1, "NameTagsCheck", "Tags from file names");
    NameTagsCheck->setBounds(8, 32, inner, 16);
    NamePattern = make<ui::Edit>(Panel1, "NamePattern");
    NamePattern->setBounds(26, 52, inner - 18, 21);
    ExamplePath = make<ui::Label>(Panel1, "ExamplePath");
    ExamplePath->setBounds(26, 80, inner - 18, 16);
    Preview = make<ui::Label>(Panel1, "Preview");
    Preview->setBounds(26, 98, inner - 18, 16);
    OutputLabel = make<ui::Label>(Panel1, "OutputLabel", "Output names");
    OutputLabel->setBounds(8, 128, inner, 16);
    OutputPattern = make<ui::Edit>(Panel1, "OutputPattern");
    OutputPattern->setBounds(26, 146, inner - 18, 21);
    OutputPreview = make<ui::Label>(Panel1, "OutputPreview");
    OutputPreview->setBounds(26, 172, inner - 18, 30);
    CopyCoverCheck = make<ui::Toggle>(Panel1, "CopyCoverCheck", "Copy cover");
    CopyCoverCheck->setBounds(8, 206, inner - 100, 16);
    CancelButton = make<ui::Button>(Panel1, "CancelButton", "Close");
    CancelButton->setBounds(kClientWidth - 88, kClientHeight - 34, 80, 26);

    const TagRules& rules = window_.IntakeTags;
    SourceTagsCheck->setDown(rules.fromSources);
    NameTagsCheck->setDown(rules.fromNames);
    NamePattern->setText(rules.namePattern);
    OutputPattern->setText(window_.OutputPattern);
    CopyCoverCheck->setDown(window_.CopiesCover);

    SourceTagsCheck->OnClick = [this] { Changed(); };
    NameTagsCheck->OnClick = [this] { Changed(); };
    NamePattern->OnChange = [this] { Changed(); };
    OutputPattern->OnChange = [this] { Changed(); };
    CopyCoverCheck->OnClick = [this] { Changed(); };
    CancelButton->OnClick = [this] { endModal(IDCANCEL); };
    OnKeyDown = [this](int key, bool& handled) {
        if (key != VK_ESCAPE) return;
        handled = true;
        endModal(IDCANCEL);
    };
    createHandle();
    Changed();
}

std::string TTagSourcesForm::examplePath() const {
    const batch::Batch& jobs = window_.Batch;
    if (jobs.firstSelected() >= 0) return jobs.job(jobs.firstSelected()).Wave.Path;
    if (jobs.count() > 0) return jobs.job(0).Wave.Path;
    return ExamplePathFor(NamePattern->text());
}

void TTagSourcesForm::Changed() {
    TagRules& rules = window_.IntakeTags;
    rules.fromSources = SourceTagsCheck->down();
    rules.fromNames = NameTagsCheck->down();
    rules.namePattern = NamePattern->text();
    NamePattern->setEnabled(rules.fromNames);
    const std::string path = examplePath();
    ExamplePath->setCaption("Name: " + path);
    Preview->setCaption(NamePatternPreview(rules.namePattern, path));

    window_.OutputPattern = OutputPattern->text();
    window_.CopiesCover = CopyCoverCheck->down();
    // The selected job's MP3, else the example job's.
    const batch::Batch& jobs = window_.Batch;
    const std::string& folder = window_.OutputFolder->text();
    const std::string target = folder.empty() ? folder : WithTrailingBackslash(folder);
    const batch::NamingRules naming{target, target.empty() ? 0 : window_.DefaultTreeDepth, window_.OutputPattern};
    OutputPreview->setCaption(
        batch::OutputPreview(jobs.firstSelected() >= 0 ? &jobs.job(jobs.firstSelected()) : nullptr, naming));
}
