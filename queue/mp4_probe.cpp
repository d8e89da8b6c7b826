// The MP4 probe (ProbeMp4): the first audio track of an MP4/M4A/M4B file,
// AAC or ALAC, its figures as FFmpeg's decoders give them. Its length agrees
// to the sample with what FFmpeg 5.1 decodes of the AAC and ALAC files that
// FFmpeg writes (8 to 96 kHz, mono to 5.1, 16- and 24-bit ALAC, MP4, M4A,
// M4B and QuickTime, with or without an edit list, iTunes' priming) and of
// HE-AAC and HE-AAC v2 signalled in their configuration. Where it cannot:
// fragmented files (their samples are in the fragments: no length), and SBR
// that only the frames show, which the sample entry's doubled rate stands for.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "queue/source_probe.h"
#include "tags/mp4_boxes.h"

using namespace mp4_boxes;

namespace {

constexpr int kMostTracks = 256;
constexpr std::size_t kMostTimeEntries = 1u << 20;  // "stts" entries walked
constexpr uint32_t kHighestAlacRate = 384000;
constexpr uint64_t kHighestAacBitrate = 4608;  // kbit/s: 8 channels of 6144 bits a frame of 1024 at 96 kHz
constexpr uint64_t kMostTime = uint64_t{1} << 62;    // a media's length in its time scale, at most

// Bits read most significant first from bytes; zeros past their end, where
// Left() goes below zero.
class BitReader {
public:
    explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t byte = position_ / 8;
            const uint32_t bit = byte < bytes_.size() ? (static_cast<uint8_t>(bytes_[byte]) >> (7 - position_ % 8)) & 1u : 0;
            value = (value << 1) | bit;
            ++position_;
        }
        return value;
    }
    uint32_t Peek(int count) const {
        BitReader copy = *this;
        return copy.Read(count);
    }
    std::ptrdiff_t Left() const {
        return static_cast<std::ptrdiff_t>(bytes_.size() * 8) - static_cast<std::ptrdiff_t>(position_);
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// An AudioSpecificConfig as FFmpeg's AAC decoder reads it (ISO 14496-3 1.6.2.1).
struct AudioConfig {
    uint32_t objectType = 0;  // the core's: 1 main, 2 LC, 4 LTP
    uint32_t rate = 0;        // the core's
    uint32_t channelConfiguration = 0;
    int sbr = -1;             // 1 signalled, 0 signalled absent, -1 not told (implicit)
    int ps = -1;
    uint32_t extensionRate = 0;
    bool shortFrames = false;  // GASpecificConfig's frame length flag: 960 samples, not 1024
};

uint32_t ObjectType(BitReader& bits) {
    const uint32_t type = bits.Read(5);
    return type == 31 ? 32 + bits.Read(6) : type;
}

uint32_t SamplingRate(BitReader& bits) {
    static constexpr std::array<uint32_t, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                         22050, 16000, 12000, 11025, 8000,  7350};
    const uint32_t index = bits.Read(4);
    if (index == 15) return bits.Read(24);
    return index < kRates.size() ? kRates[index] : 0;
}

std::optional<AudioConfig> ParseAudioConfig(std::string_view bytes) {
    constexpr uint32_t kSbr = 5;
    constexpr uint32_t kPs = 29;
    BitReader bits(bytes);
    AudioConfig config;
    config.objectType = ObjectType(bits);
    config.rate = SamplingRate(bits);
    config.channelConfiguration = bits.Read(4);
    if (config.objectType == kSbr || config.objectType == kPs) {
        config.sbr = 1;
        config.ps = config.objectType == kPs ? 1 : -1;
        config.extensionRate = SamplingRate(bits);
        config.objectType = ObjectType(bits);
        config.shortFrames = bits.Peek(1) == 1;
    } else {
        config.shortFrames = bits.Peek(1) == 1;
        // A backward-compatible extension after the core's configuration
        // (its sync word 0x2B7 searched bit by bit, as FFmpeg does).
        while (bits.Left() > 15) {
            if (bits.Peek(11) != 0x2B7) {
                bits.Read(1);
                continue;
            }
            bits.Read(11);
            if (ObjectType(bits) == kSbr && (config.sbr = static_cast<int>(bits.Read(1))) == 1) {
                config.extensionRate = SamplingRate(bits);
                if (config.extensionRate == config.rate) config.sbr = -1;
            }
            if (bits.Left() > 11 && bits.Read(11) == 0x548) config.ps = static_cast<int>(bits.Read(1));
            break;
        }
    }
    if (bits.Left() < 0) return std::nullopt;  // cut short
    if (config.sbr == 0) config.ps = 0;
    // AAC main, LC and LTP: what FFmpeg's decoder plays of the object types.
    if (config.objectType != 1 && config.objectType != 2 && config.objectType != 4) return std::nullopt;
    if (config.rate == 0 || config.rate > 96000 || config.channelConfiguration > 7) return std::nullopt;
    return config;
}

// ISO 14496-1's descriptor: a tag, a length in up to four bytes of seven bits.
struct Descriptor {
    uint8_t tag = 0;
    std::string_view body;
};
std::optional<Descriptor> ReadDescriptor(std::string_view& bytes) {
    if (bytes.empty()) return std::nullopt;
    Descriptor descriptor;
    descriptor.tag = static_cast<uint8_t>(bytes[0]);
    std::size_t length = 0;
    std::size_t at = 1;
    for (int i = 0; i < 4; ++i) {
        if (at >= bytes.size()) return std::nullopt;
        const auto byte = static_cast<uint8_t>(bytes[at++]);
        length = (length << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80)) break;
    }
    if (length > bytes.size() - at) return std::nullopt;
    descriptor.body = bytes.substr(at, length);
    bytes.remove_prefix(at + length);
    return descriptor;
}

// The decoder configuration of an "esds" box's ES_Descriptor.
struct EsDescription {
    uint8_t objectType = 0;  // 0x40 MPEG-4 audio, 0x66..0x68 MPEG-2 AAC
    uint32_t averageBitrate = 0;
    std::string_view audioConfig;
};
std::optional<EsDescription> ParseEsds(std::string_view body) {
    constexpr uint8_t kEsDescriptor = 3;
    constexpr uint8_t kDecoderConfig = 4;
    constexpr uint8_t kDecoderSpecificInfo = 5;
    if (body.size() < 4) return std::nullopt;
    body.remove_prefix(4);  // version and flags
    const std::optional<Descriptor> es = ReadDescriptor(body);
    if (!es || es->tag != kEsDescriptor || es->body.size() < 3) return std::nullopt;
    std::string_view rest = es->body;
    const auto flags = static_cast<uint8_t>(rest[2]);
    std::size_t skip = 3 + ((flags & 0x80) ? 2 : 0);  // ES_ID, flags, a stream it depends on
    if (flags & 0x40) skip += 1 + (skip < rest.size() ? static_cast<uint8_t>(rest[skip]) : 0);  // a URL
    if (flags & 0x20) skip += 2;                                                               // OCR stream
    if (skip > rest.size()) return std::nullopt;
    rest.remove_prefix(skip);
    while (const std::optional<Descriptor> child = ReadDescriptor(rest)) {
        if (child->tag != kDecoderConfig) continue;
        if (child->body.size() < 13) return std::nullopt;
        EsDescription description;
        description.objectType = static_cast<uint8_t>(child->body[0]);
        description.averageBitrate = Big32(child->body, 9);
        std::string_view inner = child->body.substr(13);
        while (const std::optional<Descriptor> info = ReadDescriptor(inner))
            if (info->tag == kDecoderSpecificInfo) {
                description.audioConfig = info->body;
                break;
            }
        return description;
    }
    return std::nullopt;
}

// An audio sample entry's fixed fields (ISO 14496-12's, with QuickTime's
// versions 1 and 2) and the boxes after them.
struct AudioEntry {
    uint32_t channels = 0;
    uint32_t rate = 0;  // the integer part of its 16.16 (version 2: its 64-bit float)
    std::string_view boxes;
};
std::optional<AudioEntry> ParseAudioEntry(std::string_view body) {
    if (body.size() < 28) return std::nullopt;
    AudioEntry entry;
    const uint32_t version = Big16(body, 8);
    entry.channels = Big16(body, 16);
    entry.rate = Big32(body, 24) >> 16;
    std::size_t fixed = 28;
    if (version == 1) {
        fixed += 16;
    } else if (version == 2) {
        fixed += 36;
        if (body.size() < fixed) return std::nullopt;
        double rate = 0;
        const uint64_t bits = Big64(body, 32);
        static_assert(sizeof rate == sizeof bits);
        std::memcpy(&rate, &bits, sizeof rate);
        entry.rate = rate >= 1 && rate < 16777216 ? static_cast<uint32_t>(rate) : 0;
        entry.channels = Big32(body, 40);
    }
    if (body.size() < fixed) return std::nullopt;
    entry.boxes = body.substr(fixed);
    return entry;
}

// A box of the sample entry, or of its QuickTime "wave" box.
std::optional<std::string_view> EntryBox(std::string_view boxes, std::string_view type) {
    if (const std::optional<std::string_view> box = Child(boxes, type)) return box;
    if (const std::optional<std::string_view> wave = Child(boxes, "wave")) return Child(*wave, type);
    return std::nullopt;
}

// A track's facts and the samples its decoder gives for each sample of the
// sample table (0: the table's durations tell).
struct Track {
    SourceFacts facts;
    uint64_t frameLength = 0;
};

std::optional<Track> AacFacts(const AudioEntry& entry, uint32_t mediaRate) {
    const std::optional<std::string_view> esds = EntryBox(entry.boxes, "esds");
    if (!esds) return std::nullopt;
    const std::optional<EsDescription> description = ParseEsds(*esds);
    if (!description) return std::nullopt;
    const uint8_t type = description->objectType;
    if (type != 0x40 && type != 0x66 && type != 0x67 && type != 0x68) return std::nullopt;  // MP3 (0x69, 0x6B) and others
    const std::optional<AudioConfig> config = ParseAudioConfig(description->audioConfig);
    if (!config) return std::nullopt;

    Track track;
    SourceFacts& facts = track.facts;
    facts.format = SourceFormat::Aac;
    facts.bits = 32;
    facts.floatSamples = true;
    static constexpr std::array<int32_t, 8> kChannels = {0, 1, 2, 3, 4, 5, 6, 8};
    // Configuration 0 (the channels in a program config element): the entry's count.
    facts.channels = config->channelConfiguration != 0 ? kChannels[config->channelConfiguration]
                                                       : static_cast<int32_t>(std::min<uint32_t>(entry.channels, 9));
    if (facts.channels < 1 || facts.channels > 8) return std::nullopt;
    // SBR and PS as FFmpeg's decoder takes them: no SBR over frames of 960
    // samples; PS not told is possible over an LC core only.
    int sbr = config->shortFrames && config->sbr == 1 ? 0 : config->sbr;
    int ps = sbr == 0 || (config->ps == -1 && config->objectType != 2) ? 0 : config->ps;
    // SBR that is not signalled shows only in the frames, where the decoder
    // finds it and doubles its rate. Writers of such files give the doubled
    // rate in the sample entry or as the media's time scale: that is taken
    // as the sign of it.
    if (sbr == -1 && config->rate <= 24000 && (entry.rate == 2 * config->rate || mediaRate == 2 * config->rate))
        sbr = 1;
    // The core's rate doubled where SBR's is higher (or not told: found in the frames).
    const bool doubled = sbr == 1 && (config->extensionRate == 0 || config->extensionRate > config->rate);
    facts.rate = static_cast<int32_t>(doubled ? 2 * config->rate : config->rate);
    // SBR over a mono core makes two channels unless PS is signalled absent.
    if (sbr == 1 && ps != 0 && facts.channels == 1) facts.channels = 2;
    // (One beyond what AAC's frames can hold is none.)
    const uint64_t bitrate = (uint64_t{description->averageBitrate} + 500) / 1000;
    facts.bitrate = bitrate <= kHighestAacBitrate ? static_cast<int32_t>(bitrate) : 0;
    track.frameLength = (config->shortFrames ? 960 : 1024) * (doubled ? 2 : 1);
    return track;
}

std::optional<Track> AlacFacts(const AudioEntry& entry) {
    const std::optional<std::string_view> cookie = EntryBox(entry.boxes, "alac");
    if (!cookie || cookie->size() < 4 + 24) return std::nullopt;
    const std::string_view config = cookie->substr(4);  // after version and flags
    SourceFacts facts;
    facts.format = SourceFormat::Alac;
    facts.bits = static_cast<uint8_t>(config[5]);
    facts.channels = static_cast<uint8_t>(config[9]);
    const uint32_t rate = Big32(config, 20);
    if (facts.bits != 16 && facts.bits != 20 && facts.bits != 24 && facts.bits != 32) return std::nullopt;
    if (facts.channels < 1 || facts.channels > 8 || rate == 0 || rate > kHighestAlacRate) return std::nullopt;
    facts.rate = static_cast<int32_t>(rate);
    return Track{facts};
}

// The track's time-to-sample table: (count, delta) pairs.
struct TimeTable {
    std::string_view entries;  // 8 bytes each
    std::size_t Count() const { return std::min(entries.size() / 8, kMostTimeEntries); }
    uint64_t Total() const {
        uint64_t total = 0;
        for (std::size_t i = 0; i < Count(); ++i) {
            const uint64_t add = uint64_t{Big32(entries, 8 * i)} * Big32(entries, 8 * i + 4);
            total = add > kMostTime - total ? kMostTime : total + add;
        }
        return total;
    }
    // The samples FFmpeg's demuxer keeps of an edit that ends at `time`:
    // those before it and the one it ends in, whole; and their end.
    struct Kept {
        uint64_t samples = 0;
        uint64_t end = 0;
    };
    Kept Until(uint64_t time) const {
        Kept kept;
        for (std::size_t i = 0; i < Count() && kept.end < time; ++i) {
            const uint64_t count = Big32(entries, 8 * i);
            const uint64_t delta = Big32(entries, 8 * i + 4);
            const uint64_t taken = delta == 0 || time - kept.end >= count * delta ? count : (time - kept.end + delta - 1) / delta;
            kept.samples += taken;
            kept.end += taken * delta;
        }
        return kept;
    }
};

// a * b / c (b and c of 32 bits) without overflow, the largest where it does
// not fit; rounded to the nearest as FFmpeg's av_rescale where asked.
uint64_t Scaled(uint64_t a, uint64_t b, uint64_t c, bool nearest = false) {
    if (c == 0) return 0;
    const uint64_t whole = a / c;
    if (b != 0 && whole > (~uint64_t{0} - b) / b) return ~uint64_t{0};
    const uint64_t part = (a % c) * b;
    return whole * b + part / c + (nearest && 2 * (part % c) >= c ? 1 : 0);
}

// The time scale and duration of a movie or media header ("mvhd", "mdhd"):
// after 32-bit times in version 0, after 64-bit times and 64 bits long in 1.
struct Timing {
    uint32_t scale = 0;
    uint64_t duration = 0;
};
std::optional<Timing> TimingOf(std::string_view header) {
    if (header.empty()) return std::nullopt;
    const bool wide = header[0] == 1;
    if (header.size() < (wide ? 32u : 20u)) return std::nullopt;
    return wide ? Timing{Big32(header, 20), Big64(header, 24)} : Timing{Big32(header, 12), Big32(header, 16)};
}

// The edit list's first edit that plays media: its start in the media and
// its duration in the movie's time scale.
struct Edit {
    uint64_t mediaTime = 0;
    uint64_t duration = 0;
};
std::optional<Edit> FirstEdit(std::string_view elst) {
    if (elst.size() < 8) return std::nullopt;
    const bool wide = elst[0] == 1;
    const std::size_t entrySize = wide ? 20 : 12;
    const uint64_t count = std::min<uint64_t>(Big32(elst, 4), (elst.size() - 8) / entrySize);
    for (uint64_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + static_cast<std::size_t>(i) * entrySize;
        const uint64_t duration = wide ? Big64(elst, at) : Big32(elst, at);
        const int64_t mediaTime = wide ? static_cast<int64_t>(Big64(elst, at + 8)) : static_cast<int32_t>(Big32(elst, at + 4));
        if (mediaTime >= 0) return Edit{static_cast<uint64_t>(mediaTime), duration};  // -1: an empty edit
    }
    return std::nullopt;
}

// iTunes' gapless figures ("iTunSMPB": hexadecimal words, the second the
// encoder's priming samples), where the file has them.
uint64_t ITunesPriming(std::string_view moov) {
    const std::optional<std::string_view> ilst = ItemList(moov);
    const std::optional<std::vector<Box>> items = ilst ? Children(*ilst) : std::nullopt;
    if (!items) return 0;
    for (const Box& item : *items) {
        const std::vector<Data> values = DataOf(item.body);
        if (ITunesName(item) != "iTunSMPB" || values.empty()) continue;
        std::string_view text = values.front().bytes;
        uint64_t words[2] = {0, 0};
        for (uint64_t& word : words) {
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
            for (int digits = 0; !text.empty() && std::isxdigit(static_cast<uint8_t>(text.front())) && digits < 16; ++digits) {
                const char c = text.front();
                word = word * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                text.remove_prefix(1);
            }
        }
        // FFmpeg takes a priming of 1 to 16383 samples.
        return words[1] > 0 && words[1] < 16384 ? words[1] : 0;
    }
    return 0;
}

// A track's handler type ("soun", "vide", ...).
std::optional<std::string_view> HandlerType(std::string_view mdia) {
    const std::optional<std::string_view> hdlr = Child(mdia, "hdlr");
    if (!hdlr || hdlr->size() < 12) return std::nullopt;
    return hdlr->substr(8, 4);
}

// The type of a track's first sample entry and its body.
std::optional<Box> FirstSampleEntry(std::string_view stbl) {
    const std::optional<std::string_view> stsd = Child(stbl, "stsd");
    if (!stsd || stsd->size() < 8 || Big32(*stsd, 4) == 0) return std::nullopt;
    const std::optional<std::vector<Box>> entries = Children(stsd->substr(8));
    if (!entries || entries->empty()) return std::nullopt;
    return entries->front();
}

}  // namespace

std::optional<SourceFacts> ProbeMp4(const ByteReader& read, int64_t size) {
    const std::optional<File> file = ReadFile(read, size);
    if (!file) return std::nullopt;
    const std::optional<std::vector<Box>> boxes = Children(file->moov);
    if (!boxes) return std::nullopt;

    std::optional<std::string_view> audioTrack;  // the first audio track and its "mdia"
    std::optional<std::string_view> audio;
    int tracks = 0;
    for (const Box& box : *boxes) {
        if (box.type != "trak") continue;
        if (++tracks > kMostTracks) return std::nullopt;
        const std::optional<std::string_view> mdia = Child(box.body, "mdia");
        const std::optional<std::string_view> handler = mdia ? HandlerType(*mdia) : std::nullopt;
        if (!handler) continue;
        if (*handler == "vide") {
            // Still pictures (an audiobook's chapter pictures) are no video.
            const std::optional<std::string_view> minf = Child(*mdia, "minf");
            const std::optional<std::string_view> stbl = minf ? Child(*minf, "stbl") : std::nullopt;
            const std::optional<Box> entry = stbl ? FirstSampleEntry(*stbl) : std::nullopt;
            if (!entry || (entry->type != "jpeg" && entry->type != "png ")) return std::nullopt;
        } else if (*handler == "soun" && !audio) {
            audioTrack = box.body;
            audio = mdia;
        }
    }
    if (!audio) return std::nullopt;

    const std::optional<std::string_view> mdhd = Child(*audio, "mdhd");
    const std::optional<Timing> media = mdhd ? TimingOf(*mdhd) : std::nullopt;
    const std::optional<std::string_view> minf = Child(*audio, "minf");
    const std::optional<std::string_view> stbl = minf ? Child(*minf, "stbl") : std::nullopt;
    const std::optional<Box> entry = stbl ? FirstSampleEntry(*stbl) : std::nullopt;
    if (!media || media->scale == 0 || !entry) return std::nullopt;
    const uint64_t mediaScale = media->scale;
    const std::optional<AudioEntry> fields = ParseAudioEntry(entry->body);
    // An encrypted entry ("drms", "enca") or any with a protection scheme.
    if (!fields || EntryBox(fields->boxes, "sinf")) return std::nullopt;

    std::optional<Track> track;
    if (entry->type == "mp4a")
        track = AacFacts(*fields, media->scale);
    else if (entry->type == "alac")
        track = AlacFacts(*fields);
    if (!track) return std::nullopt;
    SourceFacts* facts = &track->facts;
    facts->mixedToStereo = facts->channels > 2;

    // The length: the samples of the sample table (or the media's duration),
    // from the edit's start in the media (AAC's priming) to the sample its
    // end falls in, which FFmpeg's demuxer keeps whole; without an edit
    // list, less iTunes' priming. AAC's decoder gives a whole frame for
    // each sample, the last too, whatever its duration in the table.
    TimeTable times;
    if (const std::optional<std::string_view> stts = Child(*stbl, "stts"); stts && stts->size() >= 8)
        times.entries = stts->substr(8, std::min<uint64_t>(Big32(*stts, 4), (stts->size() - 8) / 8) * 8);
    const uint64_t rate = static_cast<uint64_t>(facts->rate);
    const auto length = [&](const TimeTable::Kept& kept) {
        if (track->frameLength == 0 || kept.samples == 0) return Scaled(kept.end, rate, mediaScale);
        return kept.samples > kMostTime / track->frameLength ? kMostTime : kept.samples * track->frameLength;
    };
    TimeTable::Kept kept = times.Until(kMostTime);
    if (kept.end == 0) kept.end = std::min(media->duration, kMostTime);
    uint64_t skipped = 0;  // at the decoder's rate
    const std::optional<std::string_view> edts = Child(*audioTrack, "edts");
    const std::optional<std::string_view> elst = edts ? Child(*edts, "elst") : std::nullopt;
    const std::optional<std::string_view> mvhd = Child(file->moov, "mvhd");
    const std::optional<Timing> movie = mvhd ? TimingOf(*mvhd) : std::nullopt;
    const uint64_t movieScale = movie ? movie->scale : 0;
    if (const std::optional<Edit> edit = elst ? FirstEdit(*elst) : std::nullopt) {
        const uint64_t start = std::min(edit->mediaTime, kMostTime);
        if (edit->duration != 0 && movieScale != 0 && times.Count() != 0) {
            // The edit's duration in the media's time scale, rounded as FFmpeg does.
            const uint64_t duration = std::min(Scaled(edit->duration, mediaScale, movieScale, true), kMostTime);
            if (start + duration < kept.end) kept = times.Until(start + duration);
        }
        skipped = Scaled(start, rate, mediaScale);
    } else if (facts->format == SourceFormat::Aac) {
        skipped = ITunesPriming(file->moov);
    }
    const uint64_t decoded = std::min(length(kept), kMostTime);
    facts->frames = decoded > skipped ? decoded - skipped : 0;

    // AAC's average bitrate where its descriptor leaves it out: its media over its length.
    if (facts->format == SourceFormat::Aac && facts->bitrate == 0 && facts->frames != 0) {
        const double kbits = static_cast<double>(file->mediaBytes) * 8 / 1000;
        const double seconds = static_cast<double>(facts->frames) / static_cast<double>(rate);
        facts->bitrate = static_cast<int32_t>(std::min(kbits / seconds, static_cast<double>(kHighestAacBitrate)));
    }
    return *facts;
}
