#pragma once
// The identity of a source's audio: a text that changes when the audio
// changes and stays when only the tags or the cover do, so that the mirror
// retags an MP3 in place instead of encoding it again. Its kind leads it:
//   flac-md5:<32 hex>   FLAC's STREAMINFO MD5 of the decoded samples
//   flac-h128:<32 hex>  FLAC without an MD5 (all zero): the frames after the metadata blocks
//   data-h128:<32 hex>  WAV ("data") and AIFF ("SSND"): the sample chunk alone
//   mp3-h128:<32 hex>   MP3: the bytes between the ID3v2 tag and the APEv2 and ID3v1 tags at the end
//   ogg-h128:<32 hex>   Ogg Vorbis, Opus and FLAC: the packet data of the first page (the
//                       identification header) and of every page from the first that starts
//                       a packet after the header packets (their mappings start the audio on a
//                       fresh page); the page headers (sequence numbers, CRCs) are left out, as
//                       a longer comment shifts them
//   mp4-h128:<32 hex>   MP4: the payloads of the top-level "mdat" boxes
//   file-h128:<32 hex>  WavPack, Monkey's Audio, TTA, Musepack: the file without its ID3v2
//                       tag at the start and APEv2 and ID3v1 tags at the end
// The hashes are 128 bits: two different 64-bit lanes over the same bytes.
// Pure over a ByteReader, read in blocks of a mebibyte; bytes of no known
// format (or that cannot be read) give nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "utils/byte_reader.h"

std::optional<std::string> AudioIdentity(const ByteReader& read, int64_t size);
