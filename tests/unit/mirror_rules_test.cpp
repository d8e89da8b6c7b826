// The mirror's decision for each source: a library changed since the
// previous run, and the exact step the mirror takes, with whether it had to
// open the source to measure its audio and tags.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "batch/mirror_rules.h"

namespace {

using batch::MirrorEntry;
using batch::MirrorFacts;
using batch::MirrorStep;
using Kind = MirrorStep::Kind;

// The source as the previous run left it: a FLAC whose record says all is done.
MirrorEntry Recorded() {
    MirrorEntry entry;
    entry.size = 30'000'000;
    entry.modified = 1'700'000'000;
    entry.audioIdentity = "flac-md5:0123456789abcdef0123456789abcdef";
    entry.tagsHash = "tags:1111";
    entry.settingsHash = "settings:aaaa";
    entry.mp3 = "Artist\\Album\\01 - Title.mp3";
    return entry;
}

// The library now, with the identity and tags hash that measuring would give.
struct Library {
    MirrorFacts facts;
    std::string audioIdentity;
    std::string tagsHash;
};

Library Unchanged() {
    const MirrorEntry entry = Recorded();
    Library now;
    now.facts.entry = entry;
    now.facts.size = entry.size;
    now.facts.modified = entry.modified;
    now.facts.mp3Exists = true;
    now.facts.settingsHash = entry.settingsHash;
    now.facts.mp3Path = entry.mp3;
    now.facts.fileAtMp3Path = true;
    now.facts.recordOwnsMp3Path = true;
    now.audioIdentity = entry.audioIdentity;
    now.tagsHash = entry.tagsHash;
    return now;
}

// The file was written again: another time (and size, for new tags).
void Rewritten(Library& now, int64_t sizeChange = 0) {
    now.facts.modified += 3600;
    now.facts.size += sizeChange;
}

struct Outcome {
    MirrorStep step;
    bool measured = false;
};

// Runs the decision as the mirror will: a measurement when asked, then once more.
Outcome Decide(Library now) {
    Outcome outcome;
    outcome.step = batch::NextMirrorStep(now.facts);
    if (outcome.step.kind != Kind::MeasureAudio) return outcome;
    outcome.measured = true;
    now.facts.audioIdentity = now.audioIdentity;
    now.facts.tagsHash = now.tagsHash;
    outcome.step = batch::NextMirrorStep(now.facts);
    return outcome;
}

struct Case {
    const char* change;
    std::function<void(Library&)> apply;
    MirrorStep expected;
    bool measured;
};

TEST(MirrorRules, EachLibraryChangeGivesItsStep) {
    const Case cases[] = {
        {"new source", [](Library& now) {
             now.facts.entry.reset();
             now.facts.fileAtMp3Path = false;
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Encode}, false},
        {"nothing changed", [](Library&) {}, {.kind = Kind::Nothing}, false},
        {"tags changed", [](Library& now) {
             Rewritten(now, 12);
             now.tagsHash = "tags:2222";
         }, {.kind = Kind::Retag}, true},
        {"cover changed, the same size", [](Library& now) {
             Rewritten(now);
             now.tagsHash = "tags:3333";
         }, {.kind = Kind::Retag}, true},
        {"FLAC audio changed: another MD5", [](Library& now) {
             Rewritten(now, -4000);
             now.audioIdentity = "flac-md5:fedcba9876543210fedcba9876543210";
         }, {.kind = Kind::Encode}, true},
        {"WAV samples changed", [](Library& now) {
             now.facts.entry->audioIdentity = "data-h128:00000000000000000000000000000001";
             Rewritten(now);
             now.audioIdentity = "data-h128:00000000000000000000000000000002";
         }, {.kind = Kind::Encode}, true},
        {"FLAC touched without change", [](Library& now) { Rewritten(now); },
         {.kind = Kind::Nothing, .refreshRecord = true}, true},
        {"a setting changed", [](Library& now) { now.facts.settingsHash = "settings:bbbb"; },
         {.kind = Kind::Encode}, false},
        {"a setting and the pattern changed: the old MP3 goes", [](Library& now) {
             now.facts.settingsHash = "settings:bbbb";
             now.facts.mp3Path = "Album\\01 - Title.mp3";
             now.facts.fileAtMp3Path = false;
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Encode, .deleteOldMp3 = true}, false},
        {"the pattern changed", [](Library& now) {
             now.facts.mp3Path = "Album\\01 - Title.mp3";
             now.facts.fileAtMp3Path = false;
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Move}, false},
        {"a tag the pattern names changed: move, then retag", [](Library& now) {
             Rewritten(now, 2);
             now.tagsHash = "tags:4444";
             now.facts.mp3Path = "Artist\\Album\\01 - New Title.mp3";
             now.facts.fileAtMp3Path = false;
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Move, .retagAfterMove = true}, true},
        {"the pattern changed onto the user's file", [](Library& now) {
             now.facts.mp3Path = "Album\\01 - Title.mp3";
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Move, .needsAnotherName = true}, false},
        {"the MP3 was deleted", [](Library& now) {
             now.facts.mp3Exists = false;
             now.facts.fileAtMp3Path = false;
         }, {.kind = Kind::Encode}, false},
        {"source deleted", [](Library& now) { now.facts.sourceExists = false; }, {.kind = Kind::KeepOrphan}, false},
        {"source deleted, --delete-orphans", [](Library& now) {
             now.facts.sourceExists = false;
             now.facts.deleteOrphans = true;
         }, {.kind = Kind::DeleteOrphan}, false},
        // A rename is two sources to the caller: the new name, unknown to the
        // record, whose MP3 path is the old name's (the record owns it) ...
        {"renamed: the new name", [](Library& now) {
             now.facts.entry.reset();
         }, {.kind = Kind::Encode}, false},
        // ... and the old name, gone.
        {"renamed: the old name", [](Library& now) { now.facts.sourceExists = false; },
         {.kind = Kind::KeepOrphan}, false},
        {"a file of the user's in the way", [](Library& now) {
             now.facts.entry.reset();
             now.facts.recordOwnsMp3Path = false;
         }, {.kind = Kind::Encode, .needsAnotherName = true}, false},
        {"a gone source the record never knew", [](Library& now) {
             now.facts.entry.reset();
             now.facts.sourceExists = false;
         }, {.kind = Kind::Nothing}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Library now = Unchanged();
        c.apply(now);
        const Outcome outcome = Decide(now);
        EXPECT_EQ(outcome.step, c.expected);
        EXPECT_EQ(outcome.measured, c.measured);
    }
}

// Measured facts decide; the decision never asks for them again.
TEST(MirrorRules, MeasuredFactsAreNotAskedForAgain) {
    Library now = Unchanged();
    Rewritten(now);
    EXPECT_EQ(batch::NextMirrorStep(now.facts).kind, Kind::MeasureAudio);
    now.facts.audioIdentity = now.audioIdentity;
    EXPECT_EQ(batch::NextMirrorStep(now.facts).kind, Kind::MeasureAudio);  // both are measured together
    now.facts.tagsHash = now.tagsHash;
    EXPECT_EQ(batch::NextMirrorStep(now.facts).kind, Kind::Nothing);
}

TEST(MirrorRules, OnlyAFileTheRecordDoesNotOwnNeedsAnotherName) {
    EXPECT_FALSE(batch::NeedsAnotherName(false, false));
    EXPECT_FALSE(batch::NeedsAnotherName(true, true));
    EXPECT_TRUE(batch::NeedsAnotherName(true, false));
}

}  // namespace
