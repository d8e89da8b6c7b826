/*
 * Gives queued jobs MP3 paths that are not yet taken, built from the naming pattern or, without
 * one, by ComputeJobOutput. An OutputCandidate yields one job's possible paths by number, and
 * OutputNames stores the first free one in the job's DecidedOutput. decideAll sets up the shared
 * state for a whole batch, decideOne adds a later job to it, and release drops it. Paths are
 * compared by their FileNameKey, never as plain text.
 */
#include "batch/output_names.h"

#include <algorithm>

#include "engine/job_paths.h"
#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/wide_calls.h"

namespace batch {

std::string NamingSourceOf(const TFileData& job) {
    if (!job.isTrack()) return job.Wave.Path;
    return TrackNamingSource(job.Wave.Path, job.Wave.Name);
}

std::string TrackNamingSource(const std::string& imagePath, const std::string& rowText) {
    // Any extension but ".mp3" (the one an MP3 source's own MP3 must avoid): it is replaced.
    return FolderOf(imagePath) + FitForName(rowText) + ".wav";
}

// Without a pattern the first path is complete here. With one, base folder and expanded name stay
// apart, so that placeIn can still fit the folders before path() joins them.
OutputCandidate::OutputCandidate(const TFileData& job, const NamingRules& rules) {
    const std::string source = NamingSourceOf(job);
    if (rules.pattern.empty()) {
        first_ = ComputeJobOutput(source, rules.targetFolder, rules.treeDepth).outputPath;
        return;
    }
    fromPattern_ = true;
    base_ = rules.targetFolder.empty() ? FolderOf(source) : rules.targetFolder;
    name_ = ExpandOutputPattern(rules.pattern, NameValuesOf(job.Tag, WithoutExtension(FileNameOf(source))));
}

// The folder before any fitting; its key tells which jobs form a group in longestNames_.
std::string OutputCandidate::unfittedFolder() const {
    std::string folder = base_;
    for (const std::string& part : name_.folders) folder += part + "\\";
    return folder;
}

std::size_t OutputCandidate::nameUnits() const { return Utf16Units(name_.name); }

void OutputCandidate::placeIn(std::size_t longestNameUnits) {
    // Room for a number beside the shortest name: " (2)" never changes a folder.
    folder_ = base_;
    for (const std::string& part : FitOutputFolders(base_, name_.folders, std::max(longestNameUnits, 1 + kNumberUnits)))
        folder_ += part + "\\";
}

std::string OutputCandidate::path(int number) const {
    // folder_ is empty until placeIn has run; a candidate that was never placed, as in a preview,
    // gets its path from the base folder and the whole name.
    if (fromPattern_) return folder_.empty() ? OutputPathFor(base_, name_, number) : OutputPathIn(folder_, name_.name, number);
    if (number <= 1) return first_;
    return WithoutExtension(first_) + " (" + std::to_string(number) + ")" + ExtensionOf(first_);
}

std::optional<std::string> OutputCandidate::roomProblem() const {
    if (!fromPattern_) return std::nullopt;
    return OutputRoomProblem(base_, name_);
}

namespace {

std::string ExampleBase(const NamingRules& rules) {
    return rules.targetFolder.empty() ? FolderOf(kExampleSource) : rules.targetFolder;
}

}  // namespace

// The pattern itself is checked before anything is expanded from it. Without a job, the example
// source and values stand in for one.
std::optional<std::string> NamingProblemOf(const TFileData* job, const NamingRules& rules) {
    if (std::optional<std::string> problem = OutputPatternProblem(rules.pattern)) return problem;
    if (rules.pattern.empty()) return std::nullopt;
    if (job) return OutputCandidate(*job, rules).roomProblem();
    return OutputRoomProblem(ExampleBase(rules), ExpandOutputPattern(rules.pattern, ExampleNameValues()));
}

std::string OutputPreview(const TFileData* job, const NamingRules& rules) {
    if (const std::optional<std::string> problem = NamingProblemOf(job, rules)) return *problem;
    if (job) return "MP3: " + OutputCandidate(*job, rules).path(1);
    if (rules.pattern.empty()) return "MP3: " + ComputeJobOutput(kExampleSource, rules.targetFolder, rules.treeDepth).outputPath;
    return "MP3: " + OutputPathFor(ExampleBase(rules), ExpandOutputPattern(rules.pattern, ExampleNameValues()));
}

WrittenMp3s::WrittenMp3s(const NamingRules& rules) : rules_(rules), names_(!OutputPatternProblem(rules.pattern)) {}

void WrittenMp3s::add(const TFileData& job) {
    // When several jobs give the same path, the first one added stays its source.
    if (names_) sources_.try_emplace(FileNameKey(OutputCandidate(job, rules_).path(1)), job.Wave.Path);
}

std::optional<std::string> WrittenMp3s::sourceWriting(const std::string& mp3Path) const {
    const auto found = sources_.find(FileNameKey(mp3Path));
    if (found == sources_.end()) return std::nullopt;
    return found->second;
}

namespace {

// The number of a decided name: n of "... (n).mp3", else 1.
int NumberOf(const std::string& path) {
    const std::string stem = WithoutExtension(path);
    if (stem.empty() || stem.back() != ')') return 1;
    const std::size_t open = stem.rfind(" (");
    // The length counts " (", the digits and ")", so at most 9 digits pass and the number cannot
    // overflow a 32-bit int. For "song (12)" it is 9 - 4 = 5, and the loop reads the two digits.
    if (open == std::string::npos || stem.size() - open > 12) return 1;
    int number = 0;
    for (std::size_t i = open + 2; i + 1 < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') return 1;
        number = number * 10 + (stem[i] - '0');
    }
    return number >= 2 ? number : 1;
}

bool IsMp3Source(const TFileData& job) { return SameIgnoringAsciiCase(ExtensionOf(job.Wave.Path), ".mp3"); }

}  // namespace

// The insert into taken_ both tests a path and reserves it. nextNumber_ remembers for each first
// path where to go on, so equal names do not search from 1 again. Three jobs wanting "a.mp3" get
// "a.mp3", "a (2).mp3" and "a (3).mp3"; a number whose path is already taken is passed by.
std::string OutputNames::take(const OutputCandidate& candidate) {
    const std::string first = candidate.path(1);
    const std::string firstKey = FileNameKey(first);
    int& next = nextNumber_[firstKey];
    if (next < 1) next = 1;
    for (;; ++next) {
        std::string path = next == 1 ? first : candidate.path(next);
        if (taken_.insert(next == 1 ? firstKey : FileNameKey(path)).second) {
            ++next;
            return path;
        }
    }
}

// An earlier decision stays if the candidate, given the number read from it, still yields the same
// path, and if nobody has taken that path in the meantime. The candidate has to be placed first,
// or its folder may differ from the decided one. On success the path is reserved.
bool OutputNames::keeps(const TFileData& job, const OutputCandidate& candidate) {
    if (job.DecidedOutput.empty()) return false;
    const std::string key = FileNameKey(job.DecidedOutput);
    if (key != FileNameKey(candidate.path(NumberOf(job.DecidedOutput)))) return false;
    return taken_.insert(key).second;
}

// try_emplace leaves a known group's length alone: in a group fitted for 20 units, a job with a
// 30-unit name is placed with 20 and so gets the same folder.
void OutputNames::place(OutputCandidate& candidate) {
    if (!candidate.fromPattern()) return;
    // A job queued after the decision fits in its group's folder as it is; a group new then fits for it.
    candidate.placeIn(longestNames_.try_emplace(FileNameKey(candidate.unfittedFolder()), candidate.nameUnits()).first->second);
}

void OutputNames::decideAll(std::size_t count, const std::function<TFileData&(std::size_t)>& jobAt,
                            const NamingRules& rules) {
    rules_ = rules;
    decided_ = true;
    taken_.clear();
    nextNumber_.clear();
    longestNames_.clear();
    // An MP3 source is never written over, and the jobs the batch has
    // claimed keep the names they write.
    for (std::size_t i = 0; i < count; ++i) {
        const TFileData& job = jobAt(i);
        if (IsMp3Source(job)) taken_.insert(FileNameKey(job.Wave.Path));
        if (job.State != JobState::Queued && !job.DecidedOutput.empty()) taken_.insert(FileNameKey(job.DecidedOutput));
    }
    // Each group's folders are fitted for its longest name, over every job
    // of the batch, so that the members already written and those still
    // queued lie in one folder.
    std::vector<OutputCandidate> candidates;
    candidates.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const OutputCandidate& candidate = candidates.emplace_back(jobAt(i), rules_);
        if (!candidate.fromPattern()) continue;
        std::size_t& longest = longestNames_[FileNameKey(candidate.unfittedFolder())];
        longest = std::max(longest, candidate.nameUnits());
    }
    // Names are given out only now, since both the taken paths and the longest names have to be
    // complete for the whole batch. candidates[i] belongs to job i because jobs that are not
    // queued got a candidate too.
    for (std::size_t i = 0; i < count; ++i) {
        TFileData& job = jobAt(i);
        if (job.State != JobState::Queued) continue;
        place(candidates[i]);
        if (!keeps(job, candidates[i])) job.DecidedOutput = take(candidates[i]);
    }
}

// Relies on the rules, taken paths and group lengths that decideAll left, so it belongs between
// decideAll and release.
void OutputNames::decideOne(TFileData& job) {
    if (IsMp3Source(job)) taken_.insert(FileNameKey(job.Wave.Path));
    OutputCandidate candidate(job, rules_);
    place(candidate);
    if (!keeps(job, candidate)) job.DecidedOutput = take(candidate);
}

// The jobs keep their DecidedOutput; only the bookkeeping is emptied.
void OutputNames::release() {
    decided_ = false;
    taken_ = {};
    nextNumber_ = {};
    longestNames_ = {};
}

}  // namespace batch
