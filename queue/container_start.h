#pragma once
// What a file's first bytes say it is, where they name a container: MP4's
// boxes, ASF's header, the APE-tagged streams. Pure; shared by the probe and
// the tag readers, so that a file is read as the container it starts as.

#include <string_view>

// ASF's header object GUID, 75B22630-668E-11CF-A6D9-00AA0062CE6C as stored.
inline constexpr std::string_view kAsfHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

// The type of a top-level box that an MP4 file starts with.
inline bool IsMp4Box(std::string_view type) {
    for (const char* box : {"ftyp", "moov", "mdat", "free", "skip", "wide"})
        if (type == box) return true;
    return false;
}

// The streams whose tags are APEv2 (with ID3 where they have it), by their first bytes.
inline bool CarriesApeTags(std::string_view start) {
    return start.starts_with("wvpk") || start.starts_with("MAC ") || start.starts_with("TTA1") ||
           start.starts_with("MP+") || start.starts_with("MPCK");
}

// The first bytes (at least 16 where the file has them) are those of a
// container other than MP3: a file that its own reader refuses is no MP3
// either, however its bytes happen to look like MPEG frames further on.
inline bool StartsAsOtherContainer(std::string_view start) {
    return start.starts_with("fLaC") || start.starts_with("OggS") || start.starts_with(kAsfHeader) ||
           CarriesApeTags(start) || (start.size() >= 8 && IsMp4Box(start.substr(4, 4)));
}
