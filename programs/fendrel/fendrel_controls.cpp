#include "programs/fendrel/fendrel_controls.h"

#include "app/program_controls.h"

using namespace program_controls;

void BuildFendrelControls(MainWindow& w) {
    // Menus.
    w.BitrateMenu = w.own<ui::PopupMenu>("BitrateMenu");
    static const int rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    FillBitrateMenu(w.BitrateMenu, rates, static_cast<int>(std::size(rates)), 320);

    w.PrioMenu = w.own<ui::PopupMenu>("PrioMenu");
    for (int i = 0; i < 6; ++i) RadioEntry(w.PrioMenu, w.profile().priorityNames[static_cast<size_t>(i)], 3000 + i, i == 5);

    w.BitsMenu = w.own<ui::PopupMenu>("BitsMenu");
    w.BitsMenu->add("", "&Delete source", 4001);
    w.BitsMenu->add("", "Check&sums", 4002);
    w.BitsMenu->addSeparator();
    w.BitsMenu->add("", "&Private", 4004);
    w.BitsMenu->add("", "Copy&right", 4005);
    w.BitsMenu->add("", "&Copy", 4006);

    // Per-file option buttons of the Files page.
    w.Mp3BitrateButton = FileOptionButton(w, "Mp3BitrateButton", w.BitrateMenu, 0, 70);
    w.Mp3PrioButton = FileOptionButton(w, "Mp3PrioButton", w.PrioMenu, 72, 62);
    w.Mp3StereoButton = FileOptionButton(w, "Mp3StereoButton", w.StereoMenu, 136, 70);
    w.Mp3BitsButton = FileOptionButton(w, "Mp3BitsButton", w.BitsMenu, 208, 90);

    // The encoder group of the Settings page: switches left, choices right.
    w.PrivateBit = EncoderCheck(w, "PrivateBit", "Private", 12, 18, 100);
    w.CopyrightBit = EncoderCheck(w, "CopyrightBit", "Copyright", 12, 38, 100);
    w.CopyBit = EncoderCheck(w, "CopyBit", "Copy", 12, 58, 100);
    w.CRCBit = EncoderCheck(w, "CRCBit", "CRC", 12, 78, 100);
    w.DeleteBit = EncoderCheck(w, "DeleteBit", "Del. wavs", 12, 98, 100);
    w.Bitrate = EncoderChoice(w, "Bitrate", "Bitrate", "128kbps", w.BitrateMenu, 130, 16, 130, 32, 96);
    w.StereoButton = EncoderChoice(w, "StereoButton", "Output", "Stereo", w.StereoMenu, 130, 58, 130, 74, 96);
    w.Priority = EncoderChoice(w, "Priority", "Priority", "Lower", w.PrioMenu, 130, 100, 130, 116, 96);
}
