#pragma once
// What the mirror does with each source, as a pure decision: given what the
// mirror's record knows of the source and what is known now, the next step.
// A step may ask for the audio identity and the tags hash to be measured
// (which opens the source); the caller measures them and decides again, as
// a job's claim does (batch/job_rules.h). Nothing here touches the disk.
//
// The settings hash covers everything that shapes the MP3 (the encoder and
// its version, every option) but not the naming pattern: the pattern's
// effect is the MP3's path, which the record keeps. So "only the pattern
// changed" is "the same settings hash, another MP3 path" (a move), and a
// changed tag that the pattern names moves the MP3 too.

#include <cstdint>
#include <optional>
#include <string>

#include "settings/mirror_record.h"

namespace batch {

// What the record knows of a source from the previous run (its settings
// hash leaves the pattern out: see above).
using settings::MirrorEntry;

// What is known of the source now. The audio identity and the tags hash are
// measured only when a step asks for them (MirrorStep::Kind::MeasureAudio).
struct MirrorFacts {
    std::optional<MirrorEntry> entry;  // none: the record does not know the source
    bool sourceExists = true;
    uint64_t size = 0;
    uint64_t modified = 0;
    bool mp3Exists = false;            // the MP3 at the entry's path
    std::string settingsHash;
    std::string mp3Path;               // the path the pattern gives now
    // Where a step writes an MP3 (mp3Path): a file is there, and whether an
    // entry of the record has that path. The user's own file is never overwritten.
    bool fileAtMp3Path = false;
    bool recordOwnsMp3Path = false;
    bool deleteOrphans = false;        // --delete-orphans
    std::optional<std::string> audioIdentity;
    std::optional<std::string> tagsHash;
};

struct MirrorStep {
    enum class Kind {
        MeasureAudio,  // measure the audio identity and the tags hash, then decide again
        Nothing,       // the MP3 is up to date
        Encode,        // encode the source to mp3Path
        Retag,         // write the new tags into the MP3, its audio frames left as they are
        Move,          // move the MP3 from the entry's path to mp3Path (then retag: retagAfterMove)
        KeepOrphan,    // the source is gone: list its MP3, leave it
        DeleteOrphan,  // the source is gone: delete its MP3
    };
    Kind kind = Kind::Nothing;
    bool retagAfterMove = false;  // Move: the tags changed too
    // Nothing: the source was opened and its audio and tags are the same;
    // the record takes its new size and time. (Every other step but an
    // orphan's rewrites the source's line anyway.)
    bool refreshRecord = false;
    // Encode or Move: mp3Path is taken by a file the record does not own,
    // so the MP3 gets another name (batch/output_names.h numbers it).
    bool needsAnotherName = false;
    // Encode: the entry's MP3 is there at another path, and goes once the new one is written.
    bool deleteOldMp3 = false;
    bool operator==(const MirrorStep&) const = default;
};

// The next step for one source. Its order: a gone source (an orphan, or
// nothing when the record does not know it either), a source the record does
// not know or whose MP3 is gone, changed settings (all encode), an unchanged
// size and time (nothing or a move, the source unopened), then the audio
// identity (another: encode) and the tags hash (another: retag).
MirrorStep NextMirrorStep(const MirrorFacts& facts);

// The safety rule: a job that wants a path where a file is that the record
// does not own needs another name.
bool NeedsAnotherName(bool fileAtPath, bool recordOwnsPath);

}  // namespace batch
