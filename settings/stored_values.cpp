/*
 * Holds the table that drives both saving and loading, with the helpers that select, order and
 * read its rows. A row reaches its setting through a captureless lambda, which the unary plus
 * turns into a plain function pointer; the pointer's return type picks the StoredField
 * alternative, and so how the value is parsed and written. The position of a row sets its place in
 * a save, while loadStep sets its place in a load, so moving a row and renumbering it have
 * different effects. A row that gives no rules is saved under SaveRule::Always and loaded as read.
 */
#include "settings/stored_values.h"

#include <algorithm>

namespace settings {

namespace {

using V = SettingsValues;

// A new setting is one row here (and its field in SettingsValues, gathered
// from and applied to its control in settings_store.cpp).
const StoredValue kStoredValues[] = {
    {"Drive", Keeps::Both, 0, +[](V& v) -> int32_t& { return v.drive; }, SaveRule::CheckedDrive, LoadRule::AsRead, "0"},
    {"CRC", Keeps::Both, 1, +[](V& v) -> bool& { return v.crc; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Delete", Keeps::Both, 2, +[](V& v) -> bool& { return v.deleteSource; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Copy", Keeps::Both, 5, +[](V& v) -> bool& { return v.copy; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Copyright", Keeps::Both, 4, +[](V& v) -> bool& { return v.copyright; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Private", Keeps::Fendrel, 3, +[](V& v) -> bool& { return v.privateBit; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Psycho", Keeps::Quillet, 6, +[](V& v) -> bool& { return v.psycho; }},
    {"Block", Keeps::Quillet, 7, +[](V& v) -> bool& { return v.block; }},
    {"Quality", Keeps::Quillet, 8, +[](V& v) -> bool& { return v.quality; }},
    {"Cutoff", Keeps::Quillet, 9, +[](V& v) -> bool& { return v.cutoff; }},
    {"Close", Keeps::Both, 10, +[](V& v) -> bool& { return v.closeAtEnd; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Shutdown", Keeps::Both, 11, +[](V& v) -> bool& { return v.shutdownAtEnd; }, SaveRule::Always, LoadRule::EndsClose, "0"},
    {"Selector", Keeps::Both, 12, +[](V& v) -> bool& { return v.estimateForBatch; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Savelist", Keeps::Both, 13, +[](V& v) -> bool& { return v.saveList; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Autostart", Keeps::Both, 15, +[](V& v) -> bool& { return v.autostart; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Bitrate", Keeps::Both, 17, +[](V& v) -> int32_t& { return v.bitrate; }, SaveRule::Always, LoadRule::Bitrate, "128"},
    {"Stereo", Keeps::Both, 19, +[](V& v) -> int32_t& { return v.stereo; }, SaveRule::Always, LoadRule::StereoIndex, "0"},
    {"Priority", Keeps::Fendrel, 18, +[](V& v) -> int32_t& { return v.priority; }, SaveRule::Always, LoadRule::PriorityIndex, "2"},
    {"VBR", Keeps::Quillet, 18, +[](V& v) -> int32_t& { return v.vbr; }, SaveRule::Always, LoadRule::Vbr},
    {"Tree", Keeps::Both, 20, +[](V& v) -> int32_t& { return v.tree; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Top", Keeps::Both, 21, +[](V& v) -> int32_t& { return v.position.top; }, SaveRule::Always, LoadRule::AsRead, "8"},
    {"Left", Keeps::Both, 22, +[](V& v) -> int32_t& { return v.position.left; }, SaveRule::Always, LoadRule::AsRead, "8"},
    {"BladePath", Keeps::Fendrel, 23, +[](V& v) -> std::string& { return v.encoderPath; }, SaveRule::Never, LoadRule::AsRead, "BladeEnc.exe"},
    {"LamePath", Keeps::Quillet, 23, +[](V& v) -> std::string& { return v.encoderPath; }, SaveRule::Never},
    {"Shell", Keeps::Both, 24, +[](V& v) -> bool& { return v.shell; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"OffSpace", Keeps::Both, 25, +[](V& v) -> bool& { return v.offSpace; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"OffOverwrite", Keeps::Both, 26, +[](V& v) -> bool& { return v.offOverwrite; }, SaveRule::Always, LoadRule::AsRead, "0", "OffOverWrite"},
    {"DeleteBad", Keeps::Both, 14, +[](V& v) -> bool& { return v.deleteBad; }, SaveRule::Always, LoadRule::AsRead, "0"},
    {"Output", Keeps::Both, 16, +[](V& v) -> std::string& { return v.output; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"Recent0", Keeps::Both, 27, +[](V& v) -> std::string& { return v.recent[0]; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"Recent1", Keeps::Both, 28, +[](V& v) -> std::string& { return v.recent[1]; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"Recent2", Keeps::Both, 29, +[](V& v) -> std::string& { return v.recent[2]; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"Recent3", Keeps::Both, 30, +[](V& v) -> std::string& { return v.recent[3]; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"Recent4", Keeps::Both, 31, +[](V& v) -> std::string& { return v.recent[4]; }, SaveRule::Always, LoadRule::AsRead, ""},
    {"InfoTag", Keeps::Quillet, 32, +[](V& v) -> bool& { return v.infoTag; }},
    {"Other", Keeps::Quillet, 33, +[](V& v) -> std::string& { return v.other; }},
    {"ID3v2", Keeps::Both, 34, +[](V& v) -> bool& { return v.id3v2; }, SaveRule::WhileOn},
    {"Parallel", Keeps::Both, 34, +[](V& v) -> int32_t& { return v.parallel; }, SaveRule::UnlessDefault, LoadRule::ParallelJobs},
    {"SourceTags", Keeps::Both, 35, +[](V& v) -> bool& { return v.sourceTags; }, SaveRule::UnlessDefault},
    {"NameTags", Keeps::Both, 35, +[](V& v) -> bool& { return v.nameTags; }, SaveRule::WhileOn},
    {"NamePattern", Keeps::Both, 35, +[](V& v) -> std::string& { return v.namePattern; }, SaveRule::UnlessDefault},
    // The check of each MP3 after its encoder, and its loudness.
    {"Verify", Keeps::Both, 36, +[](V& v) -> bool& { return v.verify; }, SaveRule::WhileChosen, LoadRule::VerifyChoice},
    {"ReplayGain", Keeps::Both, 36, +[](V& v) -> int32_t& { return v.replayGain; }, SaveRule::UnlessDefault, LoadRule::ReplayGainMode},
    {"OutputPattern", Keeps::Both, 36, +[](V& v) -> std::string& { return v.outputPattern; }, SaveRule::UnlessDefault},
    {"CopyCover", Keeps::Both, 36, +[](V& v) -> bool& { return v.copyCover; }, SaveRule::WhileOn},
    {"DamagedSources", Keeps::Both, 37, +[](V& v) -> bool& { return v.salvageDamaged; }, SaveRule::WhileOn},
    {"SplitCue", Keeps::Both, 38, +[](V& v) -> bool& { return v.splitCue; }, SaveRule::UnlessDefault},
};

}  // namespace

// A view of the table itself, without a copy. The array has static storage, so the rows, and
// pointers to them such as LoadOrder returns, stay valid while the program runs.
std::span<const StoredValue> StoredValues() { return kStoredValues; }

bool KeptBy(const StoredValue& value, Program program) {
    // For a row of one program this compares two yes-or-no answers: a Quillet row asked for
    // Fendrel gives false == true, so it is not kept, and asked for Quillet gives false == false,
    // so it is. Any program other than Fendrel therefore gets the Quillet rows.
    return value.keeps == Keeps::Both || (value.keeps == Keeps::Fendrel) == (program == Program::Fendrel);
}

// Gives flags as "1" or "0", integers in decimal and texts unchanged. SavedValues uses it both for
// what it writes and for telling whether a value is at its default. The record is mutable just
// because the accessors require it; nothing is changed in it.
std::string StoredText(const StoredField& field, SettingsValues& v) {
    if (const auto* integer = std::get_if<IntegerField>(&field)) return IntegerText((*integer)(v));
    if (const auto* flag = std::get_if<FlagField>(&field)) return BooleanText((*flag)(v));
    // TextField is the one alternative left here. A new type in StoredField needs its own test
    // above, or std::get throws std::bad_variant_access.
    return std::get<TextField>(field)(v);
}

// The order decides more than sequence: LoadValues stops at the first registry error, so the steps
// settle which settings have been taken over by then.
std::vector<const StoredValue*> LoadOrder(Program program) {
    std::vector<const StoredValue*> order;
    for (const StoredValue& value : StoredValues())
        if (KeptBy(value, program)) order.push_back(&value);
    std::stable_sort(order.begin(), order.end(),
                     [](const StoredValue* a, const StoredValue* b) { return a->loadStep < b->loadStep; });
    return order;
}

}  // namespace settings
