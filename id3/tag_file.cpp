#include "id3/tag_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<const char*, kGenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "Alt.Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta Rap", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Capella", "Euro-House",
    "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk",
    "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop"};

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

// The genre numbers in the order of the sorted list, built once with it.
struct GenreOrder {
    std::vector<std::string> names;
    std::vector<uint8_t> numbers;
};

const GenreOrder& TheGenreOrder() {
    static const GenreOrder order = [] {
        std::vector<int> byName(kGenreCount);
        for (int i = 0; i < kGenreCount; ++i) byName[static_cast<size_t>(i)] = i;
        std::stable_sort(byName.begin(), byName.end(), [](int a, int b) {
            return LessIgnoringCase(kGenreNames[static_cast<size_t>(a)], kGenreNames[static_cast<size_t>(b)]);
        });
        GenreOrder built;
        for (int number : byName) {
            built.names.emplace_back(kGenreNames[static_cast<size_t>(number)]);
            built.numbers.push_back(static_cast<uint8_t>(number));
        }
        return built;
    }();
    return order;
}

template <std::size_t Capacity>
void PutText(std::array<uint8_t, kTagSize>& bytes, std::size_t at, const CountedText<Capacity>& text) {
    const std::string& value = text.str();
    std::memcpy(bytes.data() + at, value.data(), std::min(value.size(), Capacity));
}

}  // namespace

const std::array<const char*, kGenreCount>& GenreNamesByNumber() { return kGenreNames; }

const std::vector<std::string>& SortedGenreNames() { return TheGenreOrder().names; }

uint8_t GenreByte(int32_t sortedPosition) {
    if (sortedPosition < 0 || sortedPosition >= kGenreCount) return 255;
    return TheGenreOrder().numbers[static_cast<size_t>(sortedPosition)];
}

std::array<uint8_t, kTagSize> TagBytes(const TagGroup& tag) {
    std::array<uint8_t, kTagSize> bytes{};
    std::memcpy(bytes.data(), "TAG", 3);
    PutText(bytes, 3, tag.Title);
    PutText(bytes, 33, tag.Artist);
    PutText(bytes, 63, tag.Album);
    PutText(bytes, 93, tag.Year);
    PutText(bytes, 97, tag.Comment);
    bytes[127] = GenreByte(tag.Genre);
    return bytes;
}
