/*
 * Creates the bitrate, priority and switch menus, then the per-file buttons and the Settings page
 * controls that take those menus as arguments, so the menus have to come first. The results go
 * into members of the window passed in. StereoMenu is read but not created here, so it must be set
 * before the call.
 */
#include "programs/fendrel/fendrel_controls.h"

#include "window/menu_tags.h"
#include "window/program_controls.h"

using namespace program_controls;
using namespace menu_tags;

void BuildFendrelControls(MainWindow& w) {
    // Menus.
    w.BitrateMenu = w.own<ui::PopupMenu>("BitrateMenu");
    static const int rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    FillBitrateMenu(w.BitrateMenu, rates, static_cast<int>(std::size(rates)), 320);

    w.PrioMenu = w.own<ui::PopupMenu>("PrioMenu");
    const std::vector<std::string>& priorities = w.profile().priorityNames;
    // Each entry's tag carries its index in priorityNames. BuildBladeEncCommandLine looks up the
    // -PRIO= word by index in the same table, so Lower is 2 in both.
    for (size_t i = 0; i < priorities.size(); ++i)
        RadioEntry(w.PrioMenu, priorities[i], MenuTag(kPriority, static_cast<int>(i)), i + 1 == priorities.size());

    w.BitsMenu = w.own<ui::PopupMenu>("BitsMenu");
    // The codes stand for the flags, not the rows: 3 is left out where the separator stands.
    FillSwitchMenu(w, {{"&Delete source", &Mp3Group::Delete, 1},
                       {"Check&sums", &Mp3Group::CRC, 2},
                       {"-", nullptr, 0},
                       {"&Private", &Mp3Group::Private, 4},
                       {"Copy&right", &Mp3Group::Copyright, 5},
                       {"&Copy", &Mp3Group::Copy, 6}});

    // Per-file option buttons of the Files page.
    w.Mp3BitrateButton = FileOptionButton(w, "Mp3BitrateButton", w.BitrateMenu, 0, 70);
    // Each button starts 2 past the end of the one before: 72 + 62 + 2 = 136.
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
