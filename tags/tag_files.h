#pragma once
// The tags of files on disk: a queued job's tag taken from its source or its
// name, and its cover read when the tag is written.

#include <optional>
#include <string>

#include "utils/byte_reader.h"
#include "queue/file_data.h"
#include "tags/job_tags.h"

// Gives a newly probed job (its Wave.Path and Wave.Name set) its tag by the
// rules: the source's own tags (read through `read`) with "Source tags" on,
// else the name pattern's with "Tags from file names" on. A job that gets a
// tag gets its cover too: the source's picture, else an image in its folder
// (FolderCoverOf). A source without tags and a name the pattern does not
// match leave the job without a tag.
void TakeIntakeTags(TFileData& job, const ByteReader& read, int64_t size, const TagRules& rules);

// The first of cover, folder and front with .jpg, .jpeg or .png (in any
// letter case) in the folder; empty when there is none.
std::string FolderCoverOf(const std::string& folder);

// The cover a tag names (TagDetails::CoverPath): the source's own picture
// when the path is the source's, else the image file as a front cover, JPEG
// or PNG by its first bytes. Nothing when it cannot be read, is no image, or
// is larger than kLargestPicture.
std::optional<SourcePicture> CoverOf(const TagDetails& details, const std::string& sourcePath);

// "Copy cover": the folder image a tag takes (not a source's own picture)
// copied into folder under its own name, unless a file of that name is
// there (or it is the image's own folder). False when the copy failed.
bool CopyFolderCover(const TagDetails& details, const std::string& sourcePath, const std::string& folder);
