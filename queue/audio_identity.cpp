/*
 * Gives a source a text that identifies its audio, leaving out the tags it can step over, so that
 * retagging such a file keeps the identity. AudioIdentity recognises the format by its first bytes
 * and hands over to a function that finds the audio part. That part goes through Hash128, except
 * that a FLAC file with a stored MD5 is named by it. Reads pass through one Bytes object whose
 * single buffer At refills, so a pointer from At holds only until the next call. A source of no
 * recognised format gives nullopt.
 */
#include "queue/audio_identity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Both the buffer size and the largest count At accepts, so longer ranges have to go through
// HashRange.
constexpr std::size_t kBlock = std::size_t{1} << 20;
// More metadata blocks, chunks or top-level boxes than any real file has: not a source.
constexpr int kMostParts = 4096;

// bits must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t Rotl(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// The 64-bit finalizer of MurmurHash3. Every step can be undone, so two different inputs never
// give the same output.
uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

// Two independent 64-bit lanes over 8-byte little-endian words, with the
// length and the last bytes mixed in at the end.
class Hash128 {
public:
    // The result depends on the bytes alone, not on how calls split them. After 3 bytes, a call
    // with 7 more fills the tail with 5, hashes that word and leaves 2 pending.
    void Add(const uint8_t* data, std::size_t count) {
        length_ += count;
        while (count > 0 && pending_ > 0) {
            tail_[pending_++] = *data++;
            --count;
            if (pending_ == 8) {
                Word(Load(tail_.data()));
                pending_ = 0;
            }
        }
        // Here either count is 0 or the tail is empty, so whole words can be taken straight from
        // the data.
        for (; count >= 8; data += 8, count -= 8) Word(Load(data));
        while (count-- > 0) tail_[pending_++] = *data++;
    }

    std::string Hex() const {
        uint64_t last = 0x80;  // marks where the bytes end
        // Puts the pending bytes below the marker, the first one lowest: 01 02 gives 0x800201. At
        // most 7 are pending, so the marker still fits, and a trailing zero byte is told apart
        // from none.
        for (std::size_t i = pending_; i-- > 0;) last = (last << 8) | tail_[i];
        uint64_t a = Mix(Rotl(a_ + last * 0xc2b2ae3d27d4eb4fULL, 31) * 0x9e3779b185ebca87ULL ^ length_);
        uint64_t b = Mix(Rotl(b_ ^ (last * 0x165667b19e3779f9ULL), 27) * 0x27d4eb2f165667c5ULL + length_);
        // Makes the first half depend on both lanes before the 32 digits are written, highest
        // digit first.
        a ^= Mix(b + 0x9e3779b97f4a7c15ULL);
        std::string text;
        for (uint64_t lane : {a, b})
            for (int shift = 60; shift >= 0; shift -= 4) text += "0123456789abcdef"[(lane >> shift) & 0xF];
        return text;
    }

private:
    // Built byte by byte, so the identity is the same on any byte order and the data needs no
    // alignment.
    static uint64_t Load(const uint8_t* bytes) {
        uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
        return word;
    }
    void Word(uint64_t word) {
        a_ = Rotl(a_ + word * 0xc2b2ae3d27d4eb4fULL, 31) * 0x9e3779b185ebca87ULL;
        b_ = Rotl(b_ ^ (word * 0x165667b19e3779f9ULL), 27) * 0x27d4eb2f165667c5ULL + 0x85ebca77c2b2ae63ULL;
    }

    uint64_t a_ = 0x60ea27eeadc0b5d6ULL;
    uint64_t b_ = 0x61c8864e7a143579ULL;
    uint64_t length_ = 0;
    std::array<uint8_t, 8> tail_{};
    std::size_t pending_ = 0;
};

// The source's bytes through one block-sized buffer, so that small reads
// (page and chunk headers) do not each reach the file.
class Bytes {
public:
    // Only a reference to the reader is kept, so it must outlive this object. A negative size
    // counts as empty.
    Bytes(const ByteReader& read, int64_t size) : read_(read), size_(size < 0 ? 0 : size), buffer_(kBlock) {}

    int64_t Size() const { return size_; }

    // The `count` bytes at `offset` (count at most kBlock), or nothing where
    // the source ends before them or cannot be read.
    const uint8_t* At(int64_t offset, std::size_t count) {
        // Subtracting from size_ instead of adding to offset keeps a huge offset from overflowing.
        if (offset < 0 || count > kBlock || offset > size_ || static_cast<uint64_t>(size_ - offset) < count)
            return nullptr;
        if (offset < start_ || offset + static_cast<int64_t>(count) > start_ + static_cast<int64_t>(filled_)) {
            // Cleared before the read, so that a failed read leaves no old bytes to be taken for
            // those at the new offset.
            filled_ = 0;
            start_ = offset;
            const std::optional<std::size_t> got = read_(offset, buffer_.data(), kBlock);
            if (!got) return nullptr;
            filled_ = std::min(*got, kBlock);
            // A short read is normal near the end; it fails only when it misses bytes that were
            // asked for.
            if (filled_ < count) return nullptr;
        }
        return buffer_.data() + (offset - start_);
    }

    bool Is(int64_t offset, std::string_view text) {
        const uint8_t* bytes = At(offset, text.size());
        return bytes && std::memcmp(bytes, text.data(), text.size()) == 0;
    }

    // Adds the bytes from `from` to `to` to the hash; false where they cannot be read.
    bool HashRange(int64_t from, int64_t to, Hash128& hash) {
        // An empty range succeeds and adds nothing.
        while (from < to) {
            const auto count = static_cast<std::size_t>(std::min<int64_t>(to - from, static_cast<int64_t>(kBlock)));
            const uint8_t* bytes = At(from, count);
            if (!bytes) return false;
            hash.Add(bytes, count);
            from += static_cast<int64_t>(count);
        }
        return true;
    }

private:
    const ByteReader& read_;
    int64_t size_;
    std::vector<uint8_t> buffer_;
    int64_t start_ = 0;
    std::size_t filled_ = 0;
};

uint64_t Big(const uint8_t* bytes, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[i];
    return value;
}

uint64_t Little(const uint8_t* bytes, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The prefix keeps hashes of different kinds of content from being taken for one another.
std::optional<std::string> Named(const char* kind, Bytes& bytes, int64_t from, int64_t to) {
    Hash128 hash;
    if (!bytes.HashRange(from, to, hash)) return std::nullopt;
    return std::string(kind) + ":" + hash.Hex();
}

// Past the ID3v2 tags at the start (a few, as some taggers stack them).
int64_t AfterId3v2(Bytes& bytes) {
    int64_t at = 0;
    for (int tags = 0; tags < 4; ++tags) {
        const uint8_t* header = bytes.At(at, 10);
        if (!header || std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) break;
        // Tag sizes hold 7 bits per byte, so a set top bit means this is no valid header.
        if ((header[6] | header[7] | header[8] | header[9]) & 0x80) break;
        // For example, size bytes 00 00 02 01 give 2 * 128 + 1 = 257.
        const int64_t body = (int64_t{header[6]} << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
        // The size leaves out the 10-byte header and, where flag 0x10 is set, the 10-byte footer.
        const int64_t next = at + 10 + body + ((header[5] & 0x10) ? 10 : 0);
        if (next > bytes.Size()) break;
        at = next;
    }
    return at;
}

// Before the tags at the end: ID3v1, APEv2 and an appended ID3v2, in any order.
int64_t BeforeTailTags(Bytes& bytes, int64_t start) {
    // Each round takes one tag off the end and looks again, so their order does not matter. No
    // step moves the end below start.
    int64_t end = bytes.Size();
    for (int tags = 0; tags < 4; ++tags) {
        if (end - 128 >= start && bytes.Is(end - 128, "TAG")) {
            end -= 128;
            continue;
        }
        if (end - 32 >= start && bytes.Is(end - 32, "APETAGEX")) {
            const uint8_t* footer = bytes.At(end - 32, 32);
            // The stored size counts the items and the footer but not the header, whose presence
            // the top flag bit tells: 232 with a header makes 264.
            const int64_t length = static_cast<int64_t>(Little(footer + 12, 4)) +
                                   ((Little(footer + 20, 4) & 0x80000000u) ? 32 : 0);
            if (length < 32 || end - length < start) break;
            end -= length;
            continue;
        }
        if (end - 10 >= start && bytes.Is(end - 10, "3DI")) {
            const uint8_t* footer = bytes.At(end - 10, 10);
            if ((footer[6] | footer[7] | footer[8] | footer[9]) & 0x80) break;
            // An appended tag has both a header and a footer, hence 20 besides the body.
            const int64_t length = 20 + ((int64_t{footer[6]} << 21) | (footer[7] << 14) | (footer[8] << 7) | footer[9]);
            if (end - length < start) break;
            end -= length;
            continue;
        }
        break;
    }
    return end;
}

std::optional<std::string> FlacIdentity(Bytes& bytes, int64_t start) {
    int64_t at = start + 4;
    std::optional<std::array<uint8_t, 16>> md5;
    for (int blocks = 0; blocks < kMostParts; ++blocks) {
        const uint8_t* header = bytes.At(at, 4);
        if (!header) return std::nullopt;
        const bool last = header[0] & 0x80;
        const int type = header[0] & 0x7F;
        const auto length = static_cast<int64_t>(Big(header + 1, 3));
        if (blocks == 0) {
            // STREAMINFO comes first; its MD5 follows 18 bytes of sizes and figures.
            const uint8_t* info = type == 0 && length >= 34 ? bytes.At(at + 4, 34) : nullptr;
            if (!info) return std::nullopt;
            md5.emplace();
            // Copied out because the next At may refill the buffer.
            std::memcpy(md5->data(), info + 18, 16);
        }
        at += 4 + length;
        if (at > bytes.Size()) return std::nullopt;
        if (!last) continue;
        // An MD5 of all zeros means that the encoder did not store one; the frames are then hashed
        // instead. A stored one covers the decoded samples, so it stays the same when the audio is
        // compressed again at another level.
        bool known = false;
        for (uint8_t byte : *md5) known = known || byte != 0;
        if (!known) return Named("flac-h128", bytes, at, BeforeTailTags(bytes, at));
        std::string text = "flac-md5:";
        for (uint8_t byte : *md5) {
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 0xF];
        }
        return text;
    }
    return std::nullopt;
}

// RIFF WAVE (and RF64, BW64, whose sizes may be 0xFFFFFFFF: the data then runs to the end).
std::optional<std::string> WaveIdentity(Bytes& bytes) {
    int64_t at = 12;
    for (int chunks = 0; chunks < kMostParts; ++chunks) {
        const uint8_t* header = bytes.At(at, 8);
        if (!header) return std::nullopt;
        const auto length = static_cast<int64_t>(Little(header + 4, 4));
        const int64_t body = at + 8;
        if (std::memcmp(header, "data", 4) == 0) {
            // A length past the end is cut to the source, so a truncated file still gets an
            // identity.
            const int64_t end = length == 0xFFFFFFFF ? bytes.Size() : std::min(body + length, bytes.Size());
            return Named("data-h128", bytes, body, end);
        }
        // Chunks are padded to an even length: 5 bytes of data move on by 6.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

std::optional<std::string> AiffIdentity(Bytes& bytes) {
    int64_t at = 12;
    for (int chunks = 0; chunks < kMostParts; ++chunks) {
        const uint8_t* header = bytes.At(at, 8);
        if (!header) return std::nullopt;
        const auto length = static_cast<int64_t>(Big(header + 4, 4));
        const int64_t body = at + 8;
        // The chunk's own offset and block size fields come before the samples and are hashed with
        // them.
        if (std::memcmp(header, "SSND", 4) == 0)
            return Named("data-h128", bytes, body, std::min(body + length, bytes.Size()));
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

// Ogg pages: the first page's packet data and every page's from the audio on.
std::optional<std::string> OggIdentity(Bytes& bytes) {
    Hash128 hash;
    int64_t at = 0;
    int headers = 0;       // header packets of the stream's mapping; known from the first packet
    int packetsEnded = 0;  // packets ended so far, counted up to the headers
    bool inAudio = false;
    for (bool first = true; bytes.Is(at, "OggS"); first = false) {
        const uint8_t* header = bytes.At(at, 27);
        if (!header) break;  // a cut last page
        const bool continued = header[5] & 0x01;
        const int segments = header[26];
        // Copied: the next read may move the buffer under the pointers.
        const uint8_t* laces = bytes.At(at + 27, static_cast<std::size_t>(segments));
        if (!laces) break;
        std::array<uint8_t, 255> table{};
        std::memcpy(table.data(), laces, static_cast<std::size_t>(segments));
        int64_t length = 0;
        // At most 255 * 255 = 65025 bytes, so a page's data fits in one block.
        for (int i = 0; i < segments; ++i) length += table[i];
        const int64_t body = at + 27 + segments;
        if (body + length > bytes.Size()) break;  // a cut last page
        if (first) {
            const uint8_t* packet = bytes.At(body, std::min<int64_t>(length, 9));
            if (!packet) return std::nullopt;
            if (length >= 7 && std::memcmp(packet, "\x01vorbis", 7) == 0) headers = 3;
            else if (length >= 8 && std::memcmp(packet, "OpusHead", 8) == 0) headers = 2;
            else if (length >= 9 && std::memcmp(packet, "\x7f" "FLAC", 5) == 0)
                headers = 1 + static_cast<int>(Big(packet + 7, 2));
            else return std::nullopt;
        }
        // Tested before this page's packets are counted, so the page that ends the last header is
        // not audio itself; the next page that begins a new packet is. The comment header, and
        // with it the tags, stays out of the hash unless it shares the first page.
        if (!inAudio && !first && !continued && packetsEnded >= headers) inAudio = true;
        // Only packet data is hashed, so new page numbers or checksums after a tag edit change
        // nothing.
        if (first || inAudio) {
            if (!bytes.HashRange(body, body + length, hash)) return std::nullopt;
        }
        for (int i = 0; i < segments && packetsEnded < headers; ++i)
            if (table[i] < 255) ++packetsEnded;
        at = body + length;
    }
    if (!inAudio) return std::nullopt;  // headers alone, or a header count no stream has
    return "ogg-h128:" + hash.Hex();
}

// MP4: the top-level boxes, whose "mdat" payloads are the audio.
std::optional<std::string> Mp4Identity(Bytes& bytes) {
    Hash128 hash;
    int64_t at = 0;
    bool found = false;
    for (int boxes = 0; boxes < kMostParts && at < bytes.Size(); ++boxes) {
        const uint8_t* header = bytes.At(at, 8);
        if (!header) break;
        auto length = static_cast<int64_t>(Big(header, 4));
        const bool media = std::memcmp(header + 4, "mdat", 4) == 0;
        int64_t body = at + 8;
        if (length == 1) {
            const uint8_t* large = bytes.At(at + 8, 8);
            // Refusing sizes beyond the source also keeps at + length from overflowing.
            if (!large || Big(large, 8) > static_cast<uint64_t>(bytes.Size())) return std::nullopt;
            length = static_cast<int64_t>(Big(large, 8));
            body += 8;
        } else if (length == 0) {
            length = bytes.Size() - at;  // the last box runs to the end
        }
        // A box smaller than its own header is refused; a size of 2 to 7 would otherwise move into
        // the middle of it.
        if (length < body - at) return std::nullopt;
        const int64_t end = std::min(at + length, bytes.Size());
        if (media) {
            // Several "mdat" boxes run into one hash in file order, while the other boxes may
            // change or move without effect.
            if (!bytes.HashRange(body, end, hash)) return std::nullopt;
            found = true;
        }
        at = at + length;
    }
    if (!found) return std::nullopt;
    return "mp4-h128:" + hash.Hex();
}

}  // namespace

std::optional<std::string> AudioIdentity(const ByteReader& read, int64_t size) {
    Bytes bytes(read, size);
    // These containers are tested at fixed offsets first; only the formats below are looked for
    // behind ID3v2 tags.
    if (bytes.Is(0, "RIFF") || bytes.Is(0, "RF64") || bytes.Is(0, "BW64"))
        return bytes.Is(8, "WAVE") ? WaveIdentity(bytes) : std::nullopt;
    if (bytes.Is(0, "FORM"))
        return bytes.Is(8, "AIFF") || bytes.Is(8, "AIFC") ? AiffIdentity(bytes) : std::nullopt;
    if (bytes.Is(0, "OggS")) return OggIdentity(bytes);
    if (bytes.Is(4, "ftyp")) return Mp4Identity(bytes);
    const int64_t start = AfterId3v2(bytes);
    if (bytes.Is(start, "fLaC")) return FlacIdentity(bytes, start);
    for (std::string_view magic : {"wvpk", "MAC ", "TTA1", "MPCK", "MP+"})
        if (bytes.Is(start, magic)) return Named("file-h128", bytes, start, BeforeTailTags(bytes, start));
    const uint8_t* sync = bytes.At(start, 2);
    // An MPEG frame starts with 11 set bits: FF FB passes, FF 1F does not.
    if (sync && sync[0] == 0xFF && (sync[1] & 0xE0) == 0xE0)
        return Named("mp3-h128", bytes, start, BeforeTailTags(bytes, start));
    return std::nullopt;
}
