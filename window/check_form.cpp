/*
 * Builds the modal dialog for the MP3 check, ReplayGain and damaged-source settings and writes
 * each choice to the main window at once. The constructor lays out the controls, fills them from
 * the window's values and only then connects the handlers. After that, a click on any toggle runs
 * Changed, which copies the state of all of them back. Closing therefore has nothing left to apply
 * and takes nothing back.
 */
#include "window/check_form.h"

#include "window/main_window.h"
#include "settings/settings_values.h"

namespace {

constexpr int kClientWidth = 260;
constexpr int kClientHeight = 176;

}  // namespace

TCheckForm::TCheckForm(MainWindow& window) : ui::ModalForm("CheckForm"), window_(window) {
    setCaption("MP3 check");
    setDialogClientSize(kClientWidth, kClientHeight);
    Panel1 = make<ui::Panel>(this, "Panel1");
    Panel1->setBounds(0, 0, kClientWidth, kClientHeight);

    const int inner = kClientWidth - 16;
    VerifyCheck = make<ui::Toggle>(Panel1, "VerifyCheck", "Check each MP3");
    VerifyCheck->setBounds(8, 8, inner, 16);
    ReplayGainLabel = make<ui::Label>(Panel1, "ReplayGainLabel", "ReplayGain");
    ReplayGainLabel->setBounds(8, 34, inner, 16);
    // One of three, as radio buttons.
    constexpr auto kRadio = ui::Toggle::Look::RadioButton;
    GainOff = make<ui::Toggle>(Panel1, "GainOff", "Off", kRadio);
    GainOff->setBounds(20, 52, inner - 12, 16);
    GainTrack = make<ui::Toggle>(Panel1, "GainTrack", "Track", kRadio);
    GainTrack->setBounds(20, 70, inner - 12, 16);
    GainAlbum = make<ui::Toggle>(Panel1, "GainAlbum", "Track and album", kRadio);
    GainAlbum->setBounds(20, 88, inner - 12, 16);
    for (ui::Toggle* mode : {GainOff, GainTrack, GainAlbum}) mode->setGroup(1, false);
    // "Damaged sources": a lossy source that ends early or has damaged frames.
    SalvageCheck = make<ui::Toggle>(Panel1, "SalvageCheck", "Encode what plays of damaged sources");
    SalvageCheck->setBounds(8, 114, inner, 16);
    CancelButton = make<ui::Button>(Panel1, "CancelButton", "Close");
    CancelButton->setBounds(kClientWidth - 88, kClientHeight - 34, 80, 26);

    // Filled before OnClick is connected below, so loading cannot reach Changed while some
    // controls still lack their values and write those half-loaded states into the window.
    VerifyCheck->setDown(window_.ChecksEachMp3());
    GainOff->setDown(window_.ReplayGainMode == settings::kReplayGainOff);
    GainTrack->setDown(window_.ReplayGainMode == settings::kReplayGainTrack);
    GainAlbum->setDown(window_.ReplayGainMode == settings::kReplayGainAlbum);
    SalvageCheck->setDown(window_.SalvagesDamaged);

    for (ui::Toggle* toggle : {VerifyCheck, GainOff, GainTrack, GainAlbum, SalvageCheck}) toggle->OnClick = [this] { Changed(); };
    // The Close button and Escape both end with IDCANCEL; the result does not mean that changes
    // are dropped.
    CancelButton->OnClick = [this] { endModal(IDCANCEL); };
    OnKeyDown = [this](int key, bool& handled) {
        // Other keys leave handled as it was.
        if (key != VK_ESCAPE) return;
        handled = true;
        endModal(IDCANCEL);
    };
    createHandle();
}

// Is not told which toggle was clicked, so it reads them all and must be harmless for those that
// did not change.
void TCheckForm::Changed() {
    // The box becomes a choice once it differs from what stands (a saved
    // value, or the encoder's default): a click on ReplayGain chooses nothing.
    if (VerifyCheck->down() != window_.ChecksEachMp3()) {
        // Ticking the box and clearing it again still leaves ChecksMp3Chosen set, as nothing here
        // resets it.
        window_.ChecksMp3 = VerifyCheck->down();
        window_.ChecksMp3Chosen = true;
    }
    // With neither album nor track down the mode is off, so GainOff itself need not be read.
    window_.ReplayGainMode = GainAlbum->down()   ? settings::kReplayGainAlbum
                             : GainTrack->down() ? settings::kReplayGainTrack
                                                 : settings::kReplayGainOff;
    window_.SalvagesDamaged = SalvageCheck->down();
}
