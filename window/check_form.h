#pragma once
// The dialog "MP3 check" of the settings page: "Check each MP3" (after its
// encoder ends well, each MP3 is decoded in the decoder's process and a
// damaged or short one fails its job) and "ReplayGain" (its loudness
// measured in the same decoding and written as ReplayGain 2.0 frames:
// "Off", "Track", or "Track and album"), and "Damaged sources": a lossy
// source that ends early or has damaged frames encoded as far as it plays.

#include "ui/ui.h"

class MainWindow;

class TCheckForm : public ui::ModalForm {
public:
    explicit TCheckForm(MainWindow& window);

    ui::Panel* Panel1 = nullptr;
    ui::Toggle* VerifyCheck = nullptr;       // "Check each MP3"
    ui::Label* ReplayGainLabel = nullptr;    // "ReplayGain"
    ui::Toggle* GainOff = nullptr;           // "Off"
    ui::Toggle* GainTrack = nullptr;         // "Track"
    ui::Toggle* GainAlbum = nullptr;         // "Track and album"
    ui::Toggle* SalvageCheck = nullptr;      // "Encode what plays of damaged sources" ("Damaged sources")
    ui::Button* CancelButton = nullptr;      // "Close"

    // The window's values from the controls.
    void Changed();

private:
    MainWindow& window_;
};
