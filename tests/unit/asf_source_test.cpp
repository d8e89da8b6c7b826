// The ASF (Windows Media) readers over headers laid out object by object as
// the format lays them out: each WMA codec's facts, the length less the
// preroll, what is refused (video, DRM, other codecs, damaged objects), and
// the tags of the content description, the extended content description and
// the header extension's metadata library.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utils/utf8.h"
#include "queue/source_probe.h"
#include "tags/asf_objects.h"
#include "tags/source_tags.h"

namespace {

// ---- Laying objects out -------------------------------------------------------------

std::string Little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The array already holds the GUID in its order on disk, so it is copied as it stands.
std::string GuidBytes(const asf::Guid& guid) { return std::string(guid.begin(), guid.end()); }

// An object's size counts its own 24 bytes, 16 of GUID and 8 of size, as well as the body; an
// empty body gives 24.
std::string Object(const asf::Guid& guid, const std::string& body) {
    return GuidBytes(guid) + Little(24 + body.size(), 8) + body;
}

constexpr asf::Guid kData = asf::GuidOf("75B22636-668E-11CF-A6D9-00AA0062CE6C");

// The header object around its children, and a data object after it.
std::string File(const std::vector<std::string>& children) {
    // The number of children and two fixed bytes follow the header's 24, so the first child starts
    // at byte 30. The tests that patch sizes in place count from there.
    std::string body = Little(children.size(), 4) + "\x01\x02";
    for (const std::string& child : children) body += child;
    // The data object is 24 + 16 + 8 + 2 = 50 bytes and lies outside the header's size.
    // DamagedObjectsAreRefused takes those 50 off to find where the header ends.
    return Object(asf::kHeaderObject, body) + Object(kData, std::string(16, '\0') + Little(0, 8) + "\x01\x01");
}

// File properties: file id, file size, creation date, packets, play duration
// (100 ns), send duration, preroll (ms), flags, packet sizes, bitrate.
std::string FileProperties(uint64_t playDuration, uint64_t preroll, uint32_t flags = 2) {
    // The body is 80 bytes, the object 104. The play duration is in units of 100 ns but the
    // preroll in milliseconds, so they must be brought to one unit before one is taken from the
    // other. Bit 0 of the flags marks a broadcast; the default of 2 leaves it clear.
    return Object(asf::kFileProperties, std::string(16, '\0') + Little(0, 8) + Little(0, 8) + Little(10, 8) +
                                            Little(playDuration, 8) + Little(playDuration, 8) + Little(preroll, 8) +
                                            Little(flags, 4) + Little(3200, 4) + Little(3200, 4) + Little(128000, 4));
}

// WAVEFORMATEX, with the codec data after its size where given (its first
// field the depth, as WMA Pro and Lossless write it).
std::string WaveFormat(uint16_t tag, int channels, uint32_t rate, uint32_t bytesPerSecond, int bits,
                       std::optional<uint16_t> codecBits = std::nullopt, uint16_t blockAlign = 2973) {
    // These fields are 16 bytes, with the depth in the last two. The codec data's size follows as
    // 2 more bytes, then the data.
    std::string format = Little(tag, 2) + Little(channels, 2) + Little(rate, 4) + Little(bytesPerSecond, 4) +
                         Little(blockAlign, 2) + Little(bits, 2);
    // The codec data is 18 bytes, the depth in its first two. It may differ from the depth in the
    // wave format, which some cases use to see which of them counts.
    if (codecBits) return format + Little(18, 2) + Little(*codecBits, 2) + std::string(16, '\0');
    return format + Little(10, 2) + std::string(10, '\0');
}

// The type-specific length lies at byte 40 of the body and the type-specific data at byte 54,
// after 16 + 16 + 8 + 4 + 4 + 2 + 4 bytes. The low bits of the flags number the stream and the top
// bit marks it as encrypted. ExtendedStream puts a whole object made from this inside another one.
std::string StreamBody(const asf::Guid& type, const std::string& typeSpecific, uint16_t flags) {
    return GuidBytes(type) + std::string(16, '\0') + Little(0, 8) + Little(typeSpecific.size(), 4) + Little(0, 4) +
           Little(flags, 2) + Little(0, 4) + typeSpecific;
}

std::string Stream(const asf::Guid& type, const std::string& typeSpecific, uint16_t flags = 1) {
    return Object(asf::kStreamProperties, StreamBody(type, typeSpecific, flags));
}

std::string AudioStream(const std::string& waveFormat, uint16_t flags = 1) { return Stream(asf::kAudioMedia, waveFormat, flags); }

// The header extension: reserved GUID, reserved 16 bits (6), its data's size, its objects.
std::string HeaderExtension(const std::vector<std::string>& children) {
    // The length in front counts the children alone, without the 22 bytes of fixed fields before
    // them.
    std::string data;
    for (const std::string& child : children) data += child;
    return Object(asf::kHeaderExtension, std::string(16, '\0') + Little(6, 2) + Little(data.size(), 4) + data);
}

// Extended stream properties: 60 bytes of fixed fields, stream names and
// payload extension systems (one of each here), then the stream properties object.
std::string ExtendedStream(const std::string& streamObject) {
    // The two counts close the 64 bytes of fixed fields. The name takes 2 + 2 + 4 = 8 bytes and
    // the extension system 16 + 2 + 4 + 3 = 25, so the stream object starts at byte 97 of the
    // body. A reader gets there just by walking both lists by their own lengths, which is why
    // neither is left empty.
    std::string body = std::string(60, '\0') + Little(1, 2) + Little(1, 2);
    body += Little(0, 2) + Little(4, 2) + "name";
    body += std::string(16, '\x11') + Little(2, 2) + Little(3, 4) + "ext";
    return Object(asf::kExtendedStreamProperties, body + streamObject);
}

// UTF-8 as UTF-16LE, ended by a NUL as the writers end them.
std::string Utf16(const std::string& utf8, bool nul = true) {
    std::string bytes;
    // Each wide character is cut to 16 bits, so a character beyond U+FFFF comes out right where
    // wchar_t is a UTF-16 unit, as on Windows. With the NUL an empty text still takes 2 bytes, and
    // "Title" takes 12.
    for (const wchar_t unit : Widen(utf8)) bytes += Little(static_cast<uint16_t>(unit), 2);
    return nul ? bytes + std::string(2, '\0') : bytes;
}

std::string ContentDescription(const std::string& title, const std::string& author, const std::string& copyright,
                               const std::string& description, const std::string& rating = "") {
    // All five lengths come first and the five texts after them, in the same order, so a wrong
    // length shifts the texts behind it.
    std::string lengths;
    std::string texts;
    for (const std::string* text : {&title, &author, &copyright, &description, &rating}) {
        // An empty text is written with length 0 and no NUL, not as the 2 bytes Utf16 would give.
        const std::string bytes = text->empty() ? "" : Utf16(*text);
        lengths += Little(bytes.size(), 2);
        texts += bytes;
    }
    return Object(asf::kContentDescription, lengths + texts);
}

// The values are the type codes stored in the file, so they must not be renumbered.
enum ValueType : uint16_t { kText = 0, kBytes = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5 };

// The value is kept as raw bytes, so one attribute can be laid out by ExtendedContent or by
// MetadataLibrary, and a test can damage the bytes before either does so.
struct Attribute {
    std::string name;
    ValueType type;
    std::string value;  // as stored
};

Attribute Text(const std::string& name, const std::string& value) { return {name, kText, Utf16(value)}; }
Attribute Number(const std::string& name, ValueType type, uint64_t value) {
    // Any type besides kQword and kWord is stored in 4 bytes, kBool among them.
    return {name, type, Little(value, type == kQword ? 8 : type == kWord ? 2 : 4)};
}

std::string ExtendedContent(const std::vector<Attribute>& attributes) {
    // The value's length has 16 bits here, so a value of more than 65,535 bytes cannot be stored;
    // Little would cut its length. Such values go to MetadataLibrary.
    std::string body = Little(attributes.size(), 2);
    for (const Attribute& a : attributes)
        body += Little(Utf16(a.name).size(), 2) + Utf16(a.name) + Little(a.type, 2) + Little(a.value.size(), 2) + a.value;
    return Object(asf::kExtendedContentDescription, body);
}

// The metadata library (or metadata) object: language index, stream number,
// name length, value type, 32-bit value length, name, value.
std::string MetadataLibrary(const std::vector<Attribute>& attributes, const asf::Guid& guid = asf::kMetadataLibrary) {
    // Unlike in ExtendedContent, all the lengths stand before the name, and the value's has 32
    // bits. The metadata object has the same layout, so the GUID is the one thing that tells the
    // two apart.
    std::string body = Little(attributes.size(), 2);
    for (const Attribute& a : attributes)
        body += Little(0, 2) + Little(0, 2) + Little(Utf16(a.name).size(), 2) + Little(a.type, 2) +
                Little(a.value.size(), 4) + Utf16(a.name) + a.value;
    return Object(guid, body);
}

// WM/Picture: type, the image's length, MIME type, description, the image.
Attribute Picture(int type, const std::string& mime, const std::string& description, const std::string& image) {
    // The image's length sits at byte 1, right after the type, though the image comes last. The
    // two texts between have no lengths and are found by their NULs, so a missing NUL leaves the
    // image's start unknown.
    return {"WM/Picture", kBytes,
            std::string(1, static_cast<char>(type)) + Little(image.size(), 4) + Utf16(mime) + Utf16(description) + image};
}

std::optional<SourceFacts> Probe(const std::string& bytes) {
    return ProbeAsf(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}
std::optional<SourceTags> Tags(const std::string& bytes) {
    return ReadAsfTags(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

// 13 * kSecond is thus a play duration of 13 seconds.
constexpr uint64_t kSecond = 10'000'000;  // in the play duration's 100 ns
// 16000 bytes a second are 128 kbit/s. This is the plain, accepted stream that the refused and
// damaged files are built around.
const std::string kWma2 = WaveFormat(0x0161, 2, 44100, 16000, 16);

// ---- The probe ------------------------------------------------------------------------

TEST(AsfSource, GuidsAreLaidOutAsOnDisk) {
    // The first three fields of a GUID are stored low byte first and the last eight bytes as
    // written: 75B22630 becomes 30 26 B2 75. The other tests build their files from the same
    // constants, so here the bytes are spelled out on their own. The length is given because the
    // bytes include zeros.
    const std::string header("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    EXPECT_EQ(GuidBytes(asf::kHeaderObject), header);
    EXPECT_EQ(GuidBytes(asf::kAudioMedia), std::string("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16));
}

// The wave format goes in, the rest is expected out. The lossy codecs are expected as 32-bit float
// whatever depth the wave format states, the lossless one as integers of its own depth. The
// bitrate is in kbit/s.
struct CodecCase {
    const char* name;
    std::string waveFormat;
    SourceFormat format;
    int32_t rate;
    int32_t channels;
    int32_t bits;
    bool floatSamples;
    int32_t bitrate;
    bool mixedToStereo;
};

TEST(AsfSource, EachWmaCodecGivesItsWaveFormat) {
    // The bitrate comes from the bytes per second: 4000 * 8 / 1000 = 32. For WMA Lossless it is
    // expected as 0, even with 576000 bytes a second given. The case without data keeps the 16
    // fixed bytes and a data size of 0, so the depth must fall back to the wave format's 24.
    const CodecCase cases[] = {
        {"WMA 1", WaveFormat(0x0160, 1, 22050, 4000, 16), SourceFormat::Wma, 22050, 1, 32, true, 32, false},
        {"WMA 2", kWma2, SourceFormat::Wma, 44100, 2, 32, true, 128, false},
        {"WMA 2 at 8 kHz", WaveFormat(0x0161, 1, 8000, 1000, 16), SourceFormat::Wma, 8000, 1, 32, true, 8, false},
        {"WMA Pro 5.1", WaveFormat(0x0162, 6, 48000, 32000, 24, 24), SourceFormat::WmaPro, 48000, 6, 32, true, 256, true},
        {"WMA Pro stereo", WaveFormat(0x0162, 2, 44100, 24000, 16, 16), SourceFormat::WmaPro, 44100, 2, 32, true, 192, false},
        {"WMA Lossless 16", WaveFormat(0x0163, 2, 44100, 176400, 16, 16), SourceFormat::WmaLossless, 44100, 2, 16, false, 0, false},
        {"WMA Lossless 24", WaveFormat(0x0163, 2, 96000, 576000, 24, 24), SourceFormat::WmaLossless, 96000, 2, 24, false, 0, false},
        // The decoder's depth is its codec data's, where it has some.
        {"WMA Lossless data's depth", WaveFormat(0x0163, 2, 44100, 176400, 24, 16), SourceFormat::WmaLossless, 44100, 2, 16, false, 0, false},
        {"WMA Lossless without data", WaveFormat(0x0163, 1, 48000, 144000, 24).substr(0, 16) + Little(0, 2), SourceFormat::WmaLossless, 48000, 1, 24, false, 0, false},
        {"WMA Lossless 5.1", WaveFormat(0x0163, 6, 48000, 864000, 24, 24), SourceFormat::WmaLossless, 48000, 6, 24, false, 0, true},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 seconds of play less 3000 ms of preroll leave the 10 seconds that the frame count is
        // checked against, 441000 frames at 44100 Hz.
        const std::optional<SourceFacts> facts = Probe(File({FileProperties(13 * kSecond, 3000), AudioStream(c.waveFormat)}));
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->format, c.format);
        EXPECT_EQ(facts->rate, c.rate);
        EXPECT_EQ(facts->channels, c.channels);
        EXPECT_EQ(facts->bits, c.bits);
        EXPECT_EQ(facts->floatSamples, c.floatSamples);
        EXPECT_EQ(facts->bitrate, c.bitrate);
        EXPECT_EQ(facts->mixedToStereo, c.mixedToStereo);
        EXPECT_EQ(facts->frames, uint64_t{10} * static_cast<uint64_t>(c.rate));
        // More than two channels are reported as they are in the file, while the decoded stream
        // has two.
        EXPECT_EQ(DecodedStream(*facts).channels, c.mixedToStereo ? 2 : c.channels);
    }
}

TEST(AsfSource, LengthIsThePlayDurationLessThePreroll) {
    struct Case {
        uint64_t playDuration;
        uint64_t preroll;
        uint32_t flags;
        uint32_t rate;
        uint64_t frames;
    };
    // Second row: 68,149,999 / 10,000 is 6814 ms, less 3100 is 3714 ms, and 3714 * 44100 / 1000 is
    // 163787 with the rest dropped. Rounding the duration or keeping its fraction of a millisecond
    // would give another count. The last row is the largest duration: its milliseconds times 48000
    // would overflow 64 bits, so the expected value takes whole seconds and the remaining
    // milliseconds apart.
    const Case cases[] = {
        {13 * kSecond, 3000, 2, 44100, 441000},
        {68'149'999, 3100, 2, 44100, 163787},  // 3714 ms: whole milliseconds, as FFmpeg's demuxer gives them
        {12'345'678, 0, 2, 22050, 27209},                   // 1234 ms
        {2 * kSecond, 3100, 2, 44100, 0},                   // a preroll longer than the play
        {60 * kSecond, 3100, 3, 44100, 0},                  // broadcast: the duration is unknown
        {~uint64_t{0}, 0, 2, 48000, ~uint64_t{0} / 10000 / 1000 * 48000 + ~uint64_t{0} / 10000 % 1000 * 48 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playDuration);
        const std::string format = WaveFormat(0x0161, 2, c.rate, 16000, 16);
        const std::optional<SourceFacts> facts = Probe(File({FileProperties(c.playDuration, c.preroll, c.flags), AudioStream(format)}));
        // A length of 0 means unknown or nothing left after the preroll; the file is still
        // accepted.
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->frames, c.frames);
    }
}

TEST(AsfSource, StreamsInTheHeaderExtensionCount) {
    // Some writers embed WMA Pro's stream properties in extended stream properties.
    const std::string pro = AudioStream(WaveFormat(0x0162, 2, 96000, 48000, 24, 24));
    // The header has no stream of its own here, so the facts can come from the embedded one alone.
    const std::optional<SourceFacts> embedded = Probe(File({FileProperties(4 * kSecond, 0), HeaderExtension({ExtendedStream(pro)})}));
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->format, SourceFormat::WmaPro);
    EXPECT_EQ(embedded->frames, 4u * 96000);
    // A video stream there refuses the file as one in the header does.
    const std::string video = Stream(asf::kVideoMedia, std::string(40, '\0'));
    // The header's own audio stream would be accepted by itself; the embedded video stream must
    // still decide against the file.
    EXPECT_FALSE(Probe(File({FileProperties(kSecond, 0), HeaderExtension({ExtendedStream(video)}), AudioStream(kWma2)})));
}

TEST(AsfSource, TheFirstAudioStreamDecides) {
    // WMA Lossless is accepted on its own, so the first check is about the order of two good
    // streams. In the second, WMA Voice stands first and the good stream after it must not rescue
    // the file.
    const std::string lossless = AudioStream(WaveFormat(0x0163, 2, 44100, 176400, 16, 16));
    const std::string voice = AudioStream(WaveFormat(0x000A, 1, 16000, 2000, 16));
    const std::optional<SourceFacts> wma = Probe(File({FileProperties(kSecond, 0), AudioStream(kWma2), lossless}));
    ASSERT_TRUE(wma);
    EXPECT_EQ(wma->format, SourceFormat::Wma);
    EXPECT_FALSE(Probe(File({FileProperties(kSecond, 0), voice, AudioStream(kWma2)})));
}

TEST(AsfSource, VideoProtectedAndOtherCodecsAreRefused) {
    // Both parts are accepted together, as the assertion before the loop shows, so a refusal comes
    // from what a case adds, leaves out or changes.
    const std::string file = FileProperties(10 * kSecond, 3100);
    const std::string audio = AudioStream(kWma2);
    const std::string video = Stream(asf::kVideoMedia, std::string(40, '\0'));
    // The flags 0x8001 are stream number 1 with the top bit set for encryption. The wave format
    // cut to 14 bytes ends just before its depth.
    const struct {
        const char* name;
        std::vector<std::string> children;
    } cases[] = {
        {"a video stream after the audio", {file, audio, video}},
        {"a video stream before it", {file, video, audio}},
        {"a JPEG stream", {file, audio, Stream(asf::kJfifMedia, "")}},
        {"content encryption", {file, Object(asf::kContentEncryption, std::string(16, '\0')), audio}},
        {"extended content encryption", {file, audio, Object(asf::kExtendedContentEncryption, Little(0, 4))}},
        {"advanced content encryption", {file, HeaderExtension({Object(asf::kAdvancedContentEncryption, "")}), audio}},
        {"an encrypted stream", {file, AudioStream(kWma2, 0x8001)}},
        {"WMA Voice", {file, AudioStream(WaveFormat(0x000A, 1, 16000, 2000, 16))}},
        {"MP3", {file, AudioStream(WaveFormat(0x0055, 2, 44100, 16000, 0))}},
        {"PCM", {file, AudioStream(WaveFormat(0x0001, 2, 44100, 176400, 16))}},
        {"WMA 2 in three channels", {file, AudioStream(WaveFormat(0x0161, 3, 44100, 16000, 16))}},
        {"WMA 2 at 96 kHz", {file, AudioStream(WaveFormat(0x0161, 2, 96000, 16000, 16))}},
        {"WMA 2 without a bitrate", {file, AudioStream(WaveFormat(0x0161, 2, 44100, 0, 16))}},
        {"no channels", {file, AudioStream(WaveFormat(0x0162, 0, 44100, 16000, 16, 16))}},
        {"no rate", {file, AudioStream(WaveFormat(0x0162, 2, 0, 16000, 16, 16))}},
        {"WMA Lossless of 20 bits", {file, AudioStream(WaveFormat(0x0163, 2, 44100, 176400, 20, 20))}},
        {"WMA Lossless of 16 bits in data of 20", {file, AudioStream(WaveFormat(0x0163, 2, 44100, 176400, 16, 20))}},
        {"WMA Lossless without a block", {file, AudioStream(WaveFormat(0x0163, 2, 44100, 176400, 16, 16, 0))}},
        {"a wave format cut short", {file, AudioStream(kWma2.substr(0, 14))}},
        {"no stream", {file}},
        {"no file properties", {audio}},
    };
    ASSERT_TRUE(Probe(File({file, audio})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Probe(File(c.children)));
    }
}

TEST(AsfSource, DamagedObjectsAreRefused) {
    const std::string whole = File({FileProperties(10 * kSecond, 3100), AudioStream(kWma2)});
    ASSERT_TRUE(Probe(whole));
    // For this file 290 - 50 = 240 bytes: 30 before the first child, 104 of file properties and
    // 106 of stream properties.
    const std::size_t headerLength = whole.size() - 50;  // the data object after it is 50 bytes
    // The header cut anywhere.
    for (std::size_t cut = 0; cut < headerLength; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Probe(whole.substr(0, cut)));
    }
    // Replaces an object's size in a copy and leaves the file's length alone. The size lies 16
    // bytes into an object, after its GUID, which is why 16 is added to each child's start.
    const auto withSize = [&whole](std::size_t at, uint64_t size) {
        std::string bytes = whole;
        bytes.replace(at, 8, Little(size, 8));
        return bytes;
    };
    const std::size_t fileAt = 30;
    // The file properties object takes 24 bytes of header and 80 of body, so the stream object
    // starts at 134. These two positions must follow any change to File or FileProperties.
    const std::size_t streamAt = fileAt + 24 + 80;
    EXPECT_FALSE(Probe(withSize(16, whole.size() + 1)));           // the header past the file's end
    // One byte less than the 30 that the header object's fixed fields need.
    EXPECT_FALSE(Probe(withSize(16, 29)));                         // the header shorter than its fields
    EXPECT_FALSE(Probe(withSize(fileAt + 16, 23)));                // an object shorter than its header
    // 134 + 224 = 358, past the header's end at 240.
    EXPECT_FALSE(Probe(withSize(streamAt + 16, 24 + 200)));        // an object past the header's end
    // The stream's data lengths past its object.
    std::string overrun = whole;
    // Byte 40 of the stream's body is the type-specific length, 28 in the whole file. The object's
    // own size stays right, so this reaches the check of the inner length.
    overrun.replace(streamAt + 24 + 40, 4, Little(5000, 4));
    EXPECT_FALSE(Probe(overrun));
    std::string otherGuid = whole;
    otherGuid[0] = '\x31';
    EXPECT_FALSE(Probe(otherGuid));
}

// ---- The tags -------------------------------------------------------------------------

TEST(AsfSource, EveryFieldIsRead) {
    // The rating has no field to go to, but its text must not upset the reading of the others.
    const std::string file = File({FileProperties(kSecond, 0),
                                   ContentDescription("Title", "Artist", "(c) 2001", "A comment", "5 stars"),
                                   ExtendedContent({Text("WM/AlbumTitle", "Album"), Text("WM/AlbumArtist", "Various"),
                                                    Text("WM/TrackNumber", "3/12"), Text("WM/PartOfSet", "1/2"),
                                                    Text("WM/Year", "2001"), Text("WM/Genre", "Rock"),
                                                    Text("WM/Composer", "Composer")}),
                                   AudioStream(kWma2)});
    const std::optional<SourceTags> tags = Tags(file);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "Title");
    EXPECT_EQ(tags->artist, "Artist");
    EXPECT_EQ(tags->copyright, "(c) 2001");
    EXPECT_EQ(tags->comment, "A comment");
    EXPECT_EQ(tags->album, "Album");
    EXPECT_EQ(tags->albumArtist, "Various");
    EXPECT_EQ(tags->date, "2001");
    EXPECT_EQ(tags->genre, "Rock");
    EXPECT_EQ(tags->composer, "Composer");
    EXPECT_EQ(tags->trackNumber, 3);
    EXPECT_EQ(tags->trackTotal, 12);
    EXPECT_EQ(tags->discNumber, 1);
    EXPECT_EQ(tags->discTotal, 2);
    EXPECT_FALSE(tags->cover);
    // A sound file without any tag gives no tags, rather than tags with empty fields.
    EXPECT_FALSE(Tags(File({FileProperties(kSecond, 0), AudioStream(kWma2)})));
}

TEST(AsfSource, TrackNumbersInEveryForm) {
    // WM/Track counts from 0, so a DWORD of 0 is track 1 and the string "4" is track 5, while
    // WM/TrackNumber is taken as it stands. Where both are given WM/TrackNumber wins even when it
    // comes second: 2, not 9. A total given apart beats the one after the slash, so "3/9" with
    // TotalTracks 10 gives 10. The genre in the last case keeps the tags from being empty, so the
    // zeros can be checked.
    const struct {
        const char* name;
        std::vector<Attribute> attributes;
        int32_t track;
        int32_t total;
        int32_t disc;
        int32_t discTotal;
    } cases[] = {
        {"a string", {Text("WM/TrackNumber", "7")}, 7, 0, 0, 0},
        {"with its total", {Text("WM/TrackNumber", "3/12")}, 3, 12, 0, 0},
        {"a DWORD", {Number("WM/TrackNumber", kDword, 3)}, 3, 0, 0, 0},
        {"a WORD", {Number("WM/TrackNumber", kWord, 9)}, 9, 0, 0, 0},
        {"a QWORD", {Number("WM/TrackNumber", kQword, 11)}, 11, 0, 0, 0},
        {"WM/Track counts from 0", {Number("WM/Track", kDword, 0)}, 1, 0, 0, 0},
        {"WM/Track as a string", {Text("WM/Track", "4")}, 5, 0, 0, 0},
        {"WM/TrackNumber before WM/Track", {Number("WM/Track", kDword, 8), Number("WM/TrackNumber", kDword, 2)}, 2, 0, 0, 0},
        {"totals apart", {Text("WM/TrackNumber", "3"), Text("WM/TrackTotal", "10"), Text("WM/PartOfSet", "2"),
                          Text("WM/DiscTotal", "3")}, 3, 10, 2, 3},
        {"TotalTracks and TotalDiscs", {Text("WM/TrackNumber", "3/9"), Text("TotalTracks", "10"),
                                        Text("WM/PartOfSet", "1"), Text("TotalDiscs", "2")}, 3, 10, 1, 2},
        {"no number", {Text("WM/TrackNumber", "A1"), Text("WM/Genre", "Rock")}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has no stream, so the probe would refuse it; tags are read from it all the
        // same.
        const std::optional<SourceTags> tags = Tags(File({FileProperties(kSecond, 0), ExtendedContent(c.attributes)}));
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->trackNumber, c.track);
        EXPECT_EQ(tags->trackTotal, c.total);
        EXPECT_EQ(tags->discNumber, c.disc);
        EXPECT_EQ(tags->discTotal, c.discTotal);
    }
}

TEST(AsfSource, TheFrontCoverWinsElseTheFirstPicture) {
    const Attribute back = Picture(4, "image/png", "Back", "\x89PNG back");
    // The length 10 keeps the zero inside the image; a plain literal would stop after two bytes.
    const Attribute front = Picture(3, "image/jpeg", "Fr\xC3\xB6nt", std::string("\xFF\xD8\x00\x01 front", 10));
    const Attribute other = Picture(0, "image/jpeg", "", "\xFF\xD8 other");
    // The front cover is the later picture, with a text between the two, so neither the first nor
    // the nearest picture wins by its place.
    const std::optional<SourceTags> both = Tags(File({ExtendedContent({back, Text("WM/Genre", "Jazz"), front})}));
    ASSERT_TRUE(both && both->cover);
    EXPECT_EQ(both->cover->pictureType, 3);
    EXPECT_EQ(both->cover->mimeType, "image/jpeg");
    EXPECT_EQ(both->cover->description, "Fr\xC3\xB6nt");
    EXPECT_EQ(both->cover->bytes, std::string("\xFF\xD8\x00\x01 front", 10));  // a zero in the image is no end

    // Neither type 0 nor type 4 is a front cover, so the order in the file decides.
    const std::optional<SourceTags> first = Tags(File({ExtendedContent({other, back})}));
    ASSERT_TRUE(first && first->cover);
    EXPECT_EQ(first->cover->pictureType, 0);
    EXPECT_EQ(first->cover->bytes, "\xFF\xD8 other");

    // A picture whose image overruns its value, or without its texts' ends, is left out.
    Attribute overrun = front;
    // Bytes 1 to 4 of the value are the image's length. 1000 is far more than what follows it.
    overrun.value.replace(1, 4, Little(1000, 4));
    // The MIME type runs to the end of the value without its NUL, so there is no description and
    // no image to find.
    Attribute unended = {"WM/Picture", kBytes, std::string(1, '\3') + Little(2, 4) + Utf16("image/jpeg", false)};
    for (const Attribute& broken : {overrun, unended}) {
        const std::optional<SourceTags> tags = Tags(File({ExtendedContent({broken, Text("WM/Genre", "Jazz")})}));
        ASSERT_TRUE(tags);
        EXPECT_FALSE(tags->cover);
    }
}

TEST(AsfSource, TextsOfAnyScriptBecomeUtf8) {
    // The emoji lie beyond U+FFFF and take two UTF-16 units apiece, which must be joined into one
    // character of four UTF-8 bytes.
    const char* texts[] = {"Ἡ γλῶσσα", "Сергей Рахманинов", "坂本龍一", "한국어", "עִבְרִית", "Emoji 🎵🎶", "Łódź"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The same text goes through both objects, since their texts are laid out differently.
        const std::optional<SourceTags> tags =
            Tags(File({ContentDescription(text, "", "", ""), ExtendedContent({Text("WM/AlbumTitle", text)})}));
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->title, text);
        EXPECT_EQ(tags->album, text);
    }
    // Unpaired surrogates become U+FFFD, trailing NULs and an odd last byte go.
    const std::string broken = Little(0xD800, 2) + "A" + std::string(1, '\0') + Little(0xDC01, 2) + std::string(6, '\0') + "x";
    const std::optional<SourceTags> tags = Tags(File({ExtendedContent({{"WM/Composer", kText, broken}})}));
    ASSERT_TRUE(tags);
    // EF BF BD is U+FFFD in UTF-8. The literal is split before "A" because A is a hex digit and
    // would otherwise be read as part of the escape.
    EXPECT_EQ(tags->composer, "\xEF\xBF\xBD" "A\xEF\xBF\xBD");
    EXPECT_TRUE(IsValidUtf8(tags->composer));
}

TEST(AsfSource, ExtendedValuesWinOverTheContentDescription) {
    // The title and the author stand in both objects with different texts, so the checks show
    // which one is preferred. The empty Description is stored as a lone NUL and must not wipe out
    // the comment.
    const std::optional<SourceTags> tags =
        Tags(File({ContentDescription("Plain title", "Plain author", "Plain copyright", "Plain comment"),
                   ExtendedContent({Text("Title", "Extended title"), Text("Author", "Extended author"),
                                    Text("Description", "")})}));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "Extended title");
    EXPECT_EQ(tags->artist, "Extended author");
    EXPECT_EQ(tags->copyright, "Plain copyright");  // given by the content description alone
    EXPECT_EQ(tags->comment, "Plain comment");      // an empty value gives nothing
}

TEST(AsfSource, TheMetadataLibraryFillsWhatIsMissing) {
    // A length of 100,000 does not fit the 16 bits it would have there.
    const std::string large(100000, 'j');  // too large for the extended content description
    // The extended content description comes in two objects, one of them after the header
    // extension. The disc number 2 is thus met before "1/2" and must still yield to it, so the
    // kind of object decides and not the order. For the genre the library's "Jazz" repeats one
    // already taken, and "Blues" is added behind it.
    const std::optional<SourceTags> tags = Tags(File(
        {FileProperties(kSecond, 0), ExtendedContent({Text("WM/AlbumTitle", "Album"), Text("WM/Genre", "Jazz")}),
         HeaderExtension({MetadataLibrary({Text("WM/Genre", "Blues"),
                                           Text("WM/Genre", "Jazz"), Text("WM/Composer", "Composer"),
                                           Picture(3, "image/jpeg", "", large)}),
                          MetadataLibrary({Number("WM/TrackNumber", kDword, 4), Number("IsVBR", kBool, 1),
                                           Number("WM/PartOfSet", kDword, 2)},
                                          asf::kMetadata)}),
         ExtendedContent({Text("WM/PartOfSet", "1/2")}), AudioStream(kWma2)}));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->album, "Album");
    EXPECT_EQ(tags->genre, "Jazz; Blues");  // a name's further values (mutagen writes them there), each once
    EXPECT_EQ(tags->composer, "Composer");
    EXPECT_EQ(tags->trackNumber, 4);
    EXPECT_EQ(tags->discNumber, 1);  // a number of the extended content description's wins
    EXPECT_EQ(tags->discTotal, 2);
    ASSERT_TRUE(tags->cover);
    EXPECT_EQ(tags->cover->bytes, large);
}

TEST(AsfSource, TagsBeforeADamagedObjectCount) {
    const std::string description = ContentDescription("Title", "", "", "");
    std::string damaged = File({description, ExtendedContent({Text("WM/AlbumTitle", "Album")})});
    // Bytes 0 to 29 are the header's own, then comes the whole description, then the second
    // object's GUID of 16 bytes; its size follows.
    damaged.replace(30 + description.size() + 16, 8, Little(100000, 8));  // the second object past the header's end
    const std::optional<SourceTags> tags = Tags(damaged);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "Title");
    EXPECT_EQ(tags->album, "");
    // Lengths past their object: the texts before them count.
    const std::string cut = Object(asf::kContentDescription, Little(12, 2) + Little(400, 2) + std::string(6, '\0') +
                                                                 Utf16("Title") + Utf16("Art"));
    const std::optional<SourceTags> partial = Tags(File({cut}));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->title, "Title");
    EXPECT_EQ(partial->artist, "");
    EXPECT_FALSE(Tags("not an ASF file at all, just some bytes"));
    // 40 bytes end 10 bytes into the description object, before its size, so no object can be
    // read.
    EXPECT_FALSE(Tags(File({description}).substr(0, 40)));
}

TEST(AsfSource, LengthsOneShortAreTakenWithTheirLastByte) {
    // Writers that gave a text's length less one: the text's last byte is read, and the descriptor after it.
    const auto shortLength = [](const std::string& name, const std::string& value) {
        // "WM/AlbumTitle" with its NUL is 28 bytes but is given as 27, and "Album" as 11 instead
        // of 12. A reader that took these as they stand would look for the value's type one byte
        // early and lose all that follows. The second descriptor shows that its place is still
        // found.
        return Little(Utf16(name).size() - 1, 2) + Utf16(name) + Little(kText, 2) + Little(Utf16(value).size() - 1, 2) +
               Utf16(value);
    };
    const std::string body = Little(2, 2) + shortLength("WM/AlbumTitle", "Album") + shortLength("WM/Genre", "Rock");
    const std::optional<SourceTags> tags = Tags(File({Object(asf::kExtendedContentDescription, body)}));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->album, "Album");
    EXPECT_EQ(tags->genre, "Rock");
}

TEST(AsfSource, AHeaderLargerThanAnyFilesIsNotRead) {
    // A header that says it is longer than the bytes there: the objects before its end count, up to 64 MiB.
    const std::string start = File({ContentDescription("Title", "", "", "")});
    const auto withHeaderSize = [&start](uint64_t size) {
        std::string bytes = start;
        bytes.replace(16, 8, Little(size, 8));
        return bytes;
    };
    // The reader is told of a file of 1 GiB though the bytes are few. Both header sizes then fit
    // within the file, and just the limit on the header can tell them apart.
    const int64_t largeFile = int64_t{1} << 30;
    // Exactly 64 MiB is still accepted; one byte more, below, is refused outright and not even the
    // title is given.
    const std::string largest = withHeaderSize(uint64_t{64} << 20);
    const std::optional<SourceTags> tags = ReadAsfTags(MemoryByteReader(largest), largeFile);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "Title");
    const std::string larger = withHeaderSize((uint64_t{64} << 20) + 1);
    EXPECT_FALSE(ReadAsfTags(MemoryByteReader(larger), largeFile));
}

}  // namespace
