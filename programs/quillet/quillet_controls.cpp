/*
 * Creates the bitrate, VBR and switch menus, then the per-file buttons and Settings page controls
 * that take them, and last the field for free parameters. A menu must exist before the button that
 * receives it. StereoMenu is only read here, so it has to be set before the call.
 */
#include "programs/quillet/quillet_controls.h"

#include "window/menu_tags.h"
#include "window/program_controls.h"

using namespace program_controls;
using namespace menu_tags;

void BuildQuilletControls(MainWindow& w) {
    // Menus.
    w.BitrateMenu = w.own<ui::PopupMenu>("BitrateMenu");
    // The zeros are no bitrates; they split the list where the limits of LimitBitrateBySampleRate
    // lie. The first group, up to 24, is below the 32 kbps floor for high sample rates, and the
    // last, from 192, is above the 160 kbps cap for low ones.
    static const int rates[] = {8, 16, 24, 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 0, 192, 224, 256, 320};
    FillBitrateMenu(w.BitrateMenu, rates, static_cast<int>(std::size(rates)), 320);

    w.VBRMenu = w.own<ui::PopupMenu>("VBRMenu");
    RadioEntry(w.VBRMenu, "Off", MenuTag(kPriority, 0), true);
    // The code runs one ahead of the quality because 0 is Off. BuildLameCommandLine reads mp3.VBR
    // in the same form, where 5 gives -V 4.
    for (int quality = 0; quality <= 9; ++quality)
        RadioEntry(w.VBRMenu, std::to_string(quality), MenuTag(kPriority, quality + 1));
    w.VBRMenu->addSeparator();
    // Shares the tag group of the entries above, so its code must differ from their 0 to 10.
    w.InfoTagItem = w.VBRMenu->add("InfoTagItem", "Info Tag", MenuTag(kPriority, kInfoTagCode));
    w.InfoTagItem->setChecked(true);

    w.BitsMenu = w.own<ui::PopupMenu>("BitsMenu");
    FillSwitchMenu(w, {{"Disable psycho-acoustics (-&f)", &Mp3Group::Psycho, 1},
                       {"Quality improvements (-&h)", &Mp3Group::Quality, 2},
                       {"Disable sfb=21 cutoff (-&k)", &Mp3Group::Cutoff, 3},
                       {"&Different block types", &Mp3Group::Block, 4},
                       {"-", nullptr, 0},
                       {"Delete &source", &Mp3Group::Delete, 5},
                       {"CRC &protection", &Mp3Group::CRC, 6},
                       {"&Copyright", &Mp3Group::Copyright, 7},
                       {"Non-&original", &Mp3Group::Copy, 8}});

    // Per-file option buttons of the Files page.
    w.Mp3BitrateButton = FileOptionButton(w, "Mp3BitrateButton", w.BitrateMenu, 0, 70);
    w.Mp3VBRButton = FileOptionButton(w, "Mp3VBRButton", w.VBRMenu, 72, 62);
    w.Mp3StereoButton = FileOptionButton(w, "Mp3StereoButton", w.StereoMenu, 136, 70);
    w.Mp3BitsButton = FileOptionButton(w, "Mp3BitsButton", w.BitsMenu, 208, 90);

    // The encoder group of the Settings page: choices, switches, free parameters.
    w.StereoButton = EncoderChoice(w, "StereoButton", "Output", "Stereo", w.StereoMenu, 12, 20, 64, 16, 96);
    w.Bitrate = EncoderChoice(w, "Bitrate", "Bitrate", "128kbps", w.BitrateMenu, 12, 42, 64, 38, 96);
    w.VBR = EncoderChoice(w, "VBR", "VBR", "Off", w.VBRMenu, 12, 64, 64, 60, 96);
    // Two columns of check boxes in rows 17 apart; the left one ends at 12 + 150 = 162, just short
    // of the right one at 164.
    w.PsychoBit = EncoderCheck(w, "PsychoBit", "Disable psycho-acoustics", 12, 86, 150);
    w.QualityBit = EncoderCheck(w, "QualityBit", "Quality improvements", 12, 103, 150);
    w.CutOffBit = EncoderCheck(w, "CutOffBit", "Disable sfb=21 cutoff", 12, 120, 150);
    w.BlockBit = EncoderCheck(w, "BlockBit", "Different block types", 12, 137, 150);
    w.CopyrightBit = EncoderCheck(w, "CopyrightBit", "Copyright", 164, 86, 72);
    w.CopyBit = EncoderCheck(w, "CopyBit", "Copy", 164, 103, 72);
    w.CRCBit = EncoderCheck(w, "CRCBit", "CRC", 164, 120, 72);
    w.DeleteBit = EncoderCheck(w, "DeleteBit", "Del. wavs", 164, 137, 72);
    auto* label = w.make<ui::Label>(w.EncoderGroup, "OtherParamLabel", "Other parameters");
    label->setBounds(12, 160, 120, 16);
    w.OtherParam = w.make<ui::Edit>(w.EncoderGroup, "OtherParam");
    w.OtherParam->setBounds(12, 176, 216, 19);
}
