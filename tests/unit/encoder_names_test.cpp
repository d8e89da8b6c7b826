// The names BladeEnc is given: as they are where the system's ANSI code page
// writes them, else their short forms, else a refusal that names the file.

#include <gtest/gtest.h>

#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "engine/encoder_names.h"
#include "tests/support/temp_folder.h"

TEST(AnsiEncoderNames, ShortFormsOnlyWhereNeededAndARefusalWhereThereIsNone) {
    TempFolder temp;
    const unsigned codePage = SystemAnsiCodePage();
    const std::string cafe = temp.touch("Caf\xC3\xA9.wav");
    const std::string cafeOut = temp.touch("Caf\xC3\xA9.mp3");
    const std::string tale = temp.touch("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.wav");  // Сказка.wav
    const std::string taleOut = temp.touch("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.mp3");
    ASSERT_TRUE(ToCodePage(cafe, codePage)) << "a Western code page";

    const AnsiEncoderNames plain = NamesForAnsiEncoder(cafe, cafeOut, temp.path() + "\\", codePage);
    EXPECT_FALSE(plain.shortNames);
    EXPECT_TRUE(plain.unwritable.empty());

    const AnsiEncoderNames shortened = NamesForAnsiEncoder(tale, taleOut, "", codePage);
    EXPECT_TRUE(shortened.shortNames);
    EXPECT_TRUE(shortened.unwritable.empty());
    EXPECT_EQ(shortened.source, ShortPathName(tale));
    EXPECT_EQ(shortened.output, ShortPathName(taleOut));
    EXPECT_TRUE(ToCodePage(shortened.source, codePage)) << shortened.source;
    EXPECT_TRUE(ToCodePage(shortened.output, codePage)) << shortened.output;

    // A plain source into a target folder the code page cannot write: the output goes by its short name too.
    const std::string folder = temp.folder("\xCE\xA9");
    const std::string intoFolder = temp.touch("\xCE\xA9\\Caf\xC3\xA9.mp3");
    const AnsiEncoderNames target = NamesForAnsiEncoder(cafe, intoFolder, folder + "\\", codePage);
    EXPECT_TRUE(target.shortNames);
    EXPECT_TRUE(target.unwritable.empty());
    EXPECT_EQ(target.output, ShortPathName(intoFolder));

    // Where the system has no short form, the job is refused, naming the file.
    const std::string gone = temp.path("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.wav");  // never made: no short form
    const AnsiEncoderNames refused = NamesForAnsiEncoder(gone, taleOut, "", codePage);
    EXPECT_EQ(refused.unwritable, gone);
    const std::string message = UnwritableNameMessage("BladeEnc", refused.unwritable);
    EXPECT_EQ(message.rfind("BladeEnc cannot be given the file \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.wav: ", 0), 0u)
        << message;
    EXPECT_NE(message.find("The file stays queued."), std::string::npos) << message;
}
