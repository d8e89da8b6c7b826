// The dialogs of the Settings page on real windows: the "Tags" dialog with a
// refused output pattern marked in its box and named, its lines wrapped and
// the dialog as tall as they need, and its "ID3v2 tag" box that shows the
// one setting of the tag dialog's box; the "MP3 check" dialog's ReplayGain
// choices as radio buttons of which one is chosen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "id3/tag_file.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/settings_values.h"
#include "tags/output_names.h"
#include "tests/support/jobs.h"
#include "window/check_form.h"
#include "window/main_window.h"
#include "window/tag_editor.h"
#include "window/tag_sources_form.h"

namespace {

// Opens settings dialogs as real windows over a main window and checks that what the controls show
// agrees with what the main window holds. The fixture gives each test a main window of its own,
// which the dialogs of that test share, so a setting changed in one dialog can be looked for in
// the next. Typing is imitated by setting a control's text and calling the dialog's Changed, a
// click by BM_CLICK. Layout is measured from window rectangles and GDI text extents.
constexpr const char* kPattern = "%artist%\\%album%\\[%track% - ]%title%";

// A source deep in folders whose names are long, one of them longer than a
// line of the dialog and without a blank to break at.
const std::string kLongPath =
    "C:\\Music\\Collections of many years\\The Complete Recordings in Chronological Order\\"
    "Disc_Seventeen_The_Late_Sessions_Recorded_Live_At_The_Old_Town_Hall_Between_1971_And_1974\\"
    "Side B\\07 An Unusually Long Title For A Song That Goes On.wav";

// The text colour an edit box is drawn in, as its parent window sets it.
COLORREF EditTextColour(const ui::Edit& edit) {
    // Nothing is painted: the parent sets its colours on the DC it is handed, so a memory DC is
    // enough. A new DC has black text, which is the result if the parent sets none.
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(GetParent(edit.handle()), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(edit.handle()));
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

// Gives the outer rectangle of the window, borders included, in the client coordinates of the
// ancestor. Both corners are converted in one call, as a RECT lies in memory like two POINTs.
RECT ClientRectIn(HWND window, HWND ancestor) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    MapWindowPoints(nullptr, ancestor, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

// The room the label's window text takes at the label's width, in its font,
// as the static control breaks it.
RECT TextArea(const ui::Label& label) {
    HWND window = label.handle();
    RECT client;
    GetClientRect(window, &client);
    const int length = GetWindowTextLengthW(window);
    // The extra element takes the terminating null. The resize below cuts to the count really
    // copied, since the reported length may be larger than the text.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    HDC dc = GetDC(window);
    // A DC fresh from GetDC has the system font selected, so without the label's own font the text
    // would be measured in other widths.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    // DT_CALCRECT draws nothing: it breaks the lines at this width and sets the bottom to the
    // height they take. A single word wider than the label pushes the right edge outwards, which
    // lets the caller notice a line that passes the edge.
    RECT area{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    return area;
}

int ClientHeight(const ui::Form& form) {
    RECT client;
    GetClientRect(form.handle(), &client);
    return client.bottom;
}

// Every control of the dialog lies inside its client area, no two overlap,
// and every preview line lies inside its label, in width and in height.
void ExpectEverythingShown(const TTagSourcesForm& form) {
    RECT client;
    GetClientRect(form.handle(), &client);
    std::vector<std::pair<std::string, RECT>> placed;
    // Each control is compared with those placed before it, so each pair is tested once.
    // IntersectRect is false for rectangles that merely touch, so controls may stand edge to edge.
    for (const ui::Control* control : form.Panel1->children()) {
        const RECT bounds = ClientRectIn(control->handle(), form.handle());
        EXPECT_GE(bounds.top, 0) << control->name();
        EXPECT_LE(bounds.bottom, client.bottom) << control->name() << " below the client area";
        EXPECT_LE(bounds.right, client.right) << control->name();
        for (const auto& [name, other] : placed) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &bounds, &other)) << control->name() << " lies over " << name;
        }
        placed.emplace_back(control->name(), bounds);
    }
    for (const ui::Label* label : {form.ExamplePath, form.Preview, form.OutputPreview}) {
        RECT inside;
        GetClientRect(label->handle(), &inside);
        const RECT text = TextArea(*label);
        EXPECT_LE(text.bottom, inside.bottom) << label->name() << ": its last line is cut off: " << label->caption();
        EXPECT_LE(text.right, inside.right) << label->name() << ": a line passes its edge: " << label->caption();
    }
}

class SettingsDialogsTest : public testing::Test {
protected:
    void SetUp() override { window.FormCreate(); }

    MainWindow window{QuilletProfile()};
};

}  // namespace

TEST_F(SettingsDialogsTest, ARefusedOutputPatternIsMarkedInItsBoxAndNamedUntilItIsFixed) {
    struct Case {
        const char* what;
        const char* pattern;
        bool refused;
    };
    // One after another in the one dialog: each mark comes and goes with the text.
    const Case cases[] = {{"no pattern", "", false},
                          {"an unknown field", "%artist%\\%tilte%", true},
                          {"fixed", "%artist%\\%title%", false},
                          {"a group left open", "[%disc%-%track%", true},
                          {"a character Windows refuses in names", "%artist%: %title%", true},
                          {"a pattern with a group", kPattern, false}};
    AddJob(window, "one");
    TTagSourcesForm form(window);
    // Read before the first case, as the colour the box has to return to. The last check of the
    // test requires it to differ from the red of the mark, or the loop could not tell the two
    // apart.
    const COLORREF normal = EditTextColour(*form.OutputPattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.OutputPattern->setText(c.pattern);
        form.Changed();
        // Even a refused pattern is stored in the main window as typed; the refusal shows in the
        // mark and the preview, not in the setting.
        EXPECT_EQ(window.OutputPattern, c.pattern);
        EXPECT_EQ(form.OutputPattern->invalid(), c.refused);
        EXPECT_EQ(EditTextColour(*form.OutputPattern), c.refused ? RGB(192, 0, 0) : normal);
        // For an accepted pattern only the start of the preview is tested, by rfind at position 0.
        // The "?" stands in when no reason is given, so that the comparison fails with a readable
        // text.
        const std::string& preview = form.OutputPreview->caption();
        if (c.refused)
            EXPECT_EQ(preview, "Refused: " + OutputPatternProblem(c.pattern).value_or("?"));
        else
            EXPECT_EQ(preview.rfind("MP3: ", 0), 0u) << preview;
        ExpectEverythingShown(form);
    }
    EXPECT_NE(normal, RGB(192, 0, 0));
}

TEST_F(SettingsDialogsTest, TheTagsDialogWrapsItsLinesAndIsAsTallAsTheyNeed) {
    struct Case {
        const char* what;
        std::string path;
        std::string targetFolder;
        std::string pattern;
    };
    const Case cases[] = {
        {"a short path", "C:\\music\\one.wav", "", kPattern},
        {"a long path, named by a pattern into a long target folder", kLongPath,
         "D:\\Encoded music for the car and the kitchen radio\\", kPattern},
        {"a long path and a refused pattern", kLongPath, "", "%artist%\\%tilte%"},
        {"a long path without a pattern", kLongPath, "", ""},
    };
    window.IntakeTags.fromNames = true;
    window.IntakeTags.namePattern = "%artist%\\%album%\\%track% %title%";
    TFileData& job = *AddJob(window, "one");
    SelectOnly(window, {0});
    TTagSourcesForm form(window);
    // Zero means not measured yet. The first case sets the height that the later ones must exceed
    // and that the dialog must return to, so the short texts have to stay first in the table.
    int shortHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path is changed in the job itself, without the dialog being told, so Changed has to
        // read the job again and lay the dialog out anew.
        job.Wave.Path = c.path;
        window.OutputFolder->setText(c.targetFolder);
        form.OutputPattern->setText(c.pattern);
        form.Changed();
        ExpectEverythingShown(form);
        if (shortHeight == 0) {
            shortHeight = ClientHeight(form);
        } else {
            EXPECT_GT(ClientHeight(form), shortHeight) << "the long lines take more room";
        }
    }
    // The dialog shrinks again with the texts.
    job.Wave.Path = cases[0].path;
    window.OutputFolder->setText(cases[0].targetFolder);
    form.OutputPattern->setText(cases[0].pattern);
    form.Changed();
    EXPECT_EQ(ClientHeight(form), shortHeight);
    ExpectEverythingShown(form);
}

TEST_F(SettingsDialogsTest, TheId3v2BoxesOfBothDialogsShowAndChangeTheOneSetting) {
    AddJob(window, "one");
    SelectOnly(window, {0});
    // Built before the setting is changed, so its box cannot have the new value from the
    // constructor; FormActivate has to fetch it.
    TIDForm tagEditor(window, SortedGenreNames());
    auto checked = [](const ui::Toggle* box) {
        return SendMessageW(box->handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    window.WritesId3v2 = false;
    {
        TTagSourcesForm tags(window);
        EXPECT_EQ(tags.Id3v2Check->caption(), "ID3v2 tag");
        EXPECT_FALSE(checked(tags.Id3v2Check));
        // SendMessage returns only after the click has been handled, so the setting can be read on
        // the next line.
        SendMessageW(tags.Id3v2Check->handle(), BM_CLICK, 0, 0);
        EXPECT_TRUE(window.WritesId3v2);
        EXPECT_TRUE(checked(tags.Id3v2Check));
    }
    tagEditor.FormActivate();
    EXPECT_TRUE(checked(tagEditor.Id3v2Check)) << "the tag dialog shows what the Tags dialog set";
    SendMessageW(tagEditor.Id3v2Check->handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(window.WritesId3v2);
    TTagSourcesForm tags(window);
    EXPECT_FALSE(checked(tags.Id3v2Check)) << "the Tags dialog shows what the tag dialog set";
    EXPECT_FALSE(tags.Id3v2Check->down());
}

// While ChecksMp3Chosen is false the box follows the encoder path: on for the default one, off for
// the test encoder. A click on the box sets the flag, and from then on the clicked value counts.
// Each step builds a new dialog to see the state it opens with.
TEST_F(SettingsDialogsTest, TheCheckBoxShowsTheDefaultOfTheEncoderAndAClickIsAChoiceThatStays) {
    const std::string testEncoder = TEST_BIN_DIR "\\test_encoder.exe";
    auto checked = [](const ui::Toggle* box) { return SendMessageW(box->handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    {
        TCheckForm form(window);
        EXPECT_TRUE(checked(form.VerifyCheck)) << "the lame.exe beside quillet: on";
        SendMessageW(form.GainAlbum->handle(), BM_CLICK, 0, 0);
        EXPECT_FALSE(window.ChecksMp3Chosen) << "a ReplayGain choice chooses no check";
    }
    window.EncoderPath->setText(testEncoder);
    {
        TCheckForm form(window);
        EXPECT_FALSE(checked(form.VerifyCheck)) << "another encoder: off";
        SendMessageW(form.VerifyCheck->handle(), BM_CLICK, 0, 0);
        EXPECT_TRUE(window.ChecksMp3Chosen);
    }
    window.EncoderPath->setText(QuilletProfile().encoderDefaultPath);
    EXPECT_TRUE(window.GatherRunSettings().run.checksMp3);
    {
        TCheckForm form(window);
        // The box opens checked, so this click turns it off. Here choice and default disagree: the
        // default encoder alone would have the check on, and the run settings must still say off.
        SendMessageW(form.VerifyCheck->handle(), BM_CLICK, 0, 0);
    }
    EXPECT_FALSE(window.GatherRunSettings().run.checksMp3) << "off, chosen with the shipped encoder";
    window.EncoderPath->setText(testEncoder);
    EXPECT_FALSE(window.GatherRunSettings().run.checksMp3) << "the choice stays whatever the encoder";
}

TEST_F(SettingsDialogsTest, TheReplayGainChoicesAreRadioButtonsOfWhichOneIsChosen) {
    window.ReplayGainMode = settings::kReplayGainTrack;
    TCheckForm form(window);
    // Indexed by mode in the loop below, so the order must follow the values of the kReplayGain
    // constants: Off 0, Track 1, Album 2.
    ui::Toggle* const choices[] = {form.GainOff, form.GainTrack, form.GainAlbum};
    // The button type is a number in the low bits of the style, not a set of flags, so it is
    // masked out and compared whole. Windows does not check a plain BS_RADIOBUTTON by itself on a
    // click; the program has to check one and clear the others.
    auto buttonType = [](const ui::Toggle* button) { return GetWindowLongW(button->handle(), GWL_STYLE) & BS_TYPEMASK; };
    for (const ui::Toggle* choice : choices) EXPECT_EQ(buttonType(choice), BS_RADIOBUTTON) << choice->caption();
    EXPECT_EQ(buttonType(form.VerifyCheck), BS_CHECKBOX) << "\"Check each MP3\" stays a check box";

    struct Case {
        const char* what;
        ui::Toggle* clicked;  // null: the dialog as it opens
        int mode;
    };
    const Case cases[] = {{"as the dialog opens", nullptr, settings::kReplayGainTrack},
                          {"Track and album", form.GainAlbum, settings::kReplayGainAlbum},
                          {"Track and album again: still chosen", form.GainAlbum, settings::kReplayGainAlbum},
                          {"Off", form.GainOff, settings::kReplayGainOff},
                          {"Track", form.GainTrack, settings::kReplayGainTrack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clicked) SendMessageW(c.clicked->handle(), BM_CLICK, 0, 0);
        EXPECT_EQ(window.ReplayGainMode, c.mode);
        for (int mode = 0; mode < 3; ++mode) {
            const ui::Toggle* choice = choices[mode];
            EXPECT_EQ(SendMessageW(choice->handle(), BM_GETCHECK, 0, 0), mode == c.mode ? BST_CHECKED : BST_UNCHECKED)
                << choice->caption();
            EXPECT_EQ(choice->down(), mode == c.mode) << choice->caption();
        }
    }
}
