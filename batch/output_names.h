#pragma once
// The MP3 each job of a batch writes, decided for the whole queue in its
// order, so that two jobs never write one file: where two would (compared as
// Windows compares names, without regard to case), the later one gets " (2)",
// " (3)", ... before ".mp3". The jobs whose pattern gives one folder keep
// one folder, however far the path's limit cuts it. The decision is kept with the job
// (TFileData::DecidedOutput, saved with the job list and the recovery file),
// so that a start after a forced end gives the restored jobs the same names.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "queue/file_data.h"
#include "tags/output_names.h"

namespace batch {

// The path a job's MP3 is named after where no pattern names it: its
// source's; for a track of a disc image a file in the image's folder named
// by the track's row ("03 - Title", made fit for a name).
std::string NamingSourceOf(const TFileData& job);
// The same for a track kept apart from its record: its first piece's file and its row.
std::string TrackNamingSource(const std::string& imagePath, const std::string& rowText);

// What the names follow from.
struct NamingRules {
    std::string targetFolder;  // ending with "\"; empty: the source's folder
    int treeDepth = 0;         // copied levels below the target folder, without a pattern
    std::string pattern;       // "Output names"; empty: the source's name
    bool operator==(const NamingRules&) const = default;
};

// The MP3 paths a job may take by the rules: its first name, then the
// numbered ones. With a pattern the job's folders are fitted with those of
// the other jobs that share them (placeIn), so that an album cut to the
// path's limit stays in one folder.
class OutputCandidate {
public:
    OutputCandidate(const TFileData& job, const NamingRules& rules);
    bool fromPattern() const { return fromPattern_; }
    // With a pattern: the folder the pattern gives before any shortening
    // (base + folders, ending with "\"), which the jobs of one group share,
    // and the name's length in UTF-16 units.
    std::string unfittedFolder() const;
    std::size_t nameUnits() const;
    // Fits the folders for the group's longest name (FitOutputFolders); the
    // members, whose folders differ at most in case, are cut alike. Until
    // then a candidate's folders are fitted for its name alone.
    void placeIn(std::size_t longestNameUnits);
    // number 1: the first name; from 2 on with " (number)", which only ever shortens the name.
    std::string path(int number) const;
    // Why the pattern's parts cannot fit below the job's folder at all (OutputRoomProblem).
    std::optional<std::string> roomProblem() const;

private:
    bool fromPattern_ = false;
    std::string first_;   // without a pattern: the source's name in the target tree
    std::string base_;    // with a pattern: the folder the pattern's path starts in
    OutputName name_;
    std::string folder_;  // the fitted folder, once placed
};

// Why the rules cannot name the job's MP3 (the example job's, kExampleSource,
// without one), in a sentence: the pattern is refused, or its parts cannot
// fit below the job's folder at all. Nothing when they can.
std::optional<std::string> NamingProblemOf(const TFileData* job, const NamingRules& rules);

// The preview of the naming: "MP3: " and the full path of the job's first
// name (of the example job without one), or the sentence of NamingProblemOf.
std::string OutputPreview(const TFileData* job, const NamingRules& rules);

// The MP3s that jobs of a batch write by the rules, each by its first name
// (OutputCandidate::path(1)), for the folder walk: an MP3 it meets is left
// out only when it is the MP3 a job writes, not merely one beside a source of
// its name (with a target folder elsewhere that one is nobody's output). A
// pattern the rules refuse (OutputPatternProblem) names nothing, since
// nothing encodes with it.
class WrittenMp3s {
public:
    explicit WrittenMp3s(const NamingRules& rules);
    // The job's MP3 counts from now on.
    void add(const TFileData& job);
    // The source of the job that writes mp3Path (names compared as Windows
    // compares them, FileNameKey); nothing when no job does.
    std::optional<std::string> sourceWriting(const std::string& mp3Path) const;

private:
    NamingRules rules_;
    bool names_ = false;  // the rules name MP3s
    std::unordered_map<std::string, std::string> sources_;  // by an MP3's key: the first source that writes it
};

class OutputNames {
public:
    // Decides the output of every queued job, in queue order (jobAt(0) to
    // jobAt(count - 1)). The names of the other jobs (claimed, running,
    // completed in this batch) and the queued MP3 sources are taken first. A
    // queued job keeps the decision it has while that still follows from the
    // rules and no job before it took the name.
    void decideAll(std::size_t count, const std::function<TFileData&(std::size_t)>& jobAt, const NamingRules& rules);
    // A job queued after the decision, behind every other: the next free name.
    void decideOne(TFileData& job);
    const NamingRules& rules() const { return rules_; }
    bool decided() const { return decided_; }
    // Forgets the names taken (the batch has ended); the jobs keep their decisions.
    void release();

private:
    // The first free name among the candidate's, taken now.
    std::string take(const OutputCandidate& candidate);
    bool keeps(const TFileData& job, const OutputCandidate& candidate);
    // Fits the candidate's folders as its group's are fitted.
    void place(OutputCandidate& candidate);

    NamingRules rules_;
    bool decided_ = false;
    std::unordered_set<std::string> taken_;           // the names' keys (FileNameKey)
    std::unordered_map<std::string, int> nextNumber_;  // by a first name's key: the number to try next
    // By an unfitted folder's key: the longest name of its group, which its folders are fitted for.
    std::unordered_map<std::string, std::size_t> longestNames_;
};

}  // namespace batch
