/*
 * Compares a source's record entry with the present facts and returns the first step that applies.
 * The comparisons that need no opening of the source come first; when size or time differ, the
 * caller measures both optional facts and calls again.
 */
#include "batch/mirror_rules.h"

namespace batch {

bool NeedsAnotherName(bool fileAtPath, bool recordOwnsPath) { return fileAtPath && !recordOwnsPath; }

MirrorStep NextMirrorStep(const MirrorFacts& facts) {
    using Kind = MirrorStep::Kind;
    if (!facts.sourceExists) {
        if (!facts.entry) return {.kind = Kind::Nothing};
        return {.kind = facts.deleteOrphans ? Kind::DeleteOrphan : Kind::KeepOrphan};
    }
    // The step that writes at mp3Path: the pattern's path, unless the user's file is there.
    const auto writing = [&](MirrorStep step) {
        step.needsAnotherName = NeedsAnotherName(facts.fileAtMp3Path, facts.recordOwnsMp3Path);
        return step;
    };
    if (!facts.entry || !facts.mp3Exists) return writing({.kind = Kind::Encode});
    const MirrorEntry& entry = *facts.entry;
    const bool moved = facts.mp3Path != entry.mp3;
    // deleteOldMp3 needs a differing path: at the same path the deletion would take the MP3 just
    // encoded.
    if (facts.settingsHash != entry.settingsHash) return writing({.kind = Kind::Encode, .deleteOldMp3 = moved});
    if (facts.size == entry.size && facts.modified == entry.modified)
        return moved ? writing({.kind = Kind::Move}) : MirrorStep{.kind = Kind::Nothing};
    if (!facts.audioIdentity || !facts.tagsHash) return {.kind = Kind::MeasureAudio};
    if (*facts.audioIdentity != entry.audioIdentity) return writing({.kind = Kind::Encode, .deleteOldMp3 = moved});
    const bool retag = *facts.tagsHash != entry.tagsHash;
    if (moved) return writing({.kind = Kind::Move, .retagAfterMove = retag});
    if (retag) return {.kind = Kind::Retag};
    // Without the refresh the old size and time would stay recorded, and each later run would
    // measure the unchanged audio again.
    return {.kind = Kind::Nothing, .refreshRecord = true};
}

}  // namespace batch
