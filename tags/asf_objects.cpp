/*
 * Walks the nested objects of an ASF header and cuts their bodies into fields. HeaderObjects and
 * ExtensionObjects check their parent's fixed fields and size, then hand a byte range to
 * ObjectsBetween, which steps from one object to the next by the stored sizes. What comes back are
 * offsets and lengths, so a body is read later through BodyStart and can then be parsed with
 * Fields.
 */
#include "tags/asf_objects.h"

#include <algorithm>
#include <cstring>

namespace asf {

namespace {

constexpr std::size_t kHeaderObjectFields = kObjectHeader + 4 + 2;  // its object count and two reserved bytes
constexpr std::size_t kExtensionFields = 16 + 2 + 4;                 // reserved GUID, reserved 16 bits, data size

std::optional<std::string> ReadExact(const ByteReader& read, int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::optional<std::size_t> got = read(offset, reinterpret_cast<uint8_t*>(bytes.data()), count);
    // A short read counts as a failure, so callers can index the full count without checking the
    // length.
    if (!got || *got != count) return std::nullopt;
    return bytes;
}

uint64_t Little64(const char* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(p[i]);
    return value;
}

}  // namespace

Guid Fields::ReadGuid() {
    Guid guid{};
    const std::string_view bytes = Take(guid.size());
    if (bytes.size() == guid.size()) std::memcpy(guid.data(), bytes.data(), guid.size());
    return guid;
}

// The view points into the bytes given to the constructor, which must outlive it.
std::string_view Fields::Take(uint64_t count) {
    if (count > rest_.size()) {
        ok_ = false;
        // Dropping the rest makes each later field of nonzero width fail too, so nothing is read
        // out of step after an overrun.
        rest_ = {};
        return {};
    }
    const std::string_view taken = rest_.substr(0, static_cast<std::size_t>(count));
    rest_.remove_prefix(static_cast<std::size_t>(count));
    return taken;
}

uint64_t Fields::Number(std::size_t width) {
    const std::string_view bytes = Take(width);
    uint64_t value = 0;
    // After an overrun the view is empty and the loop doesn't run, which gives the zero.
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return value;
}

Objects ObjectsBetween(const ByteReader& read, int64_t begin, int64_t end) {
    Objects found;
    int64_t at = begin;
    // A gap shorter than an object header at the end is padding some writers leave.
    while (end - at >= static_cast<int64_t>(kObjectHeader)) {
        if (found.objects.size() == kMostObjects) {
            found.whole = false;
            break;
        }
        const std::optional<std::string> header = ReadExact(read, at, kObjectHeader);
        const uint64_t size = header ? Little64(header->data() + 16) : 0;
        // The lower bound makes each step at least 24 bytes, so the walk ends; the upper keeps it
        // inside the parent. With 100 bytes left, a size of 100 gives a body of 76, and 101 stops
        // the walk.
        if (!header || size < kObjectHeader || size > static_cast<uint64_t>(end - at)) {
            found.whole = false;
            break;
        }
        Object object;
        std::memcpy(object.guid.data(), header->data(), object.guid.size());
        object.body = at + static_cast<int64_t>(kObjectHeader);
        object.length = size - kObjectHeader;
        found.objects.push_back(object);
        at += static_cast<int64_t>(size);
    }
    return found;
}

std::optional<Objects> HeaderObjects(const ByteReader& read, int64_t size) {
    const std::optional<std::string> header = ReadExact(read, 0, kHeaderObjectFields);
    if (!header || std::memcmp(header->data(), kHeaderObject.data(), kHeaderObject.size()) != 0) return std::nullopt;
    const uint64_t length = Little64(header->data() + 16);
    if (length < kHeaderObjectFields || length > kLargestHeader || length > static_cast<uint64_t>(size))
        return std::nullopt;
    // The object count is not trusted: the walk goes by the sizes, within the header.
    return ObjectsBetween(read, kHeaderObjectFields, static_cast<int64_t>(length));
}

Objects ExtensionObjects(const ByteReader& read, const Object& extension) {
    const std::optional<std::string> fields = BodyStart(read, extension, kExtensionFields);
    // BodyStart shortens its read to the body, so a body under 22 bytes comes back short, not as
    // nothing.
    if (!fields || fields->size() < kExtensionFields) return Objects{{}, false};
    Fields reader(*fields);
    reader.Skip(16 + 2);
    const uint32_t dataSize = reader.U32();
    // The check above proves the length is at least 22, so this can't wrap below zero: a body of
    // 100 allows up to 78.
    if (dataSize > extension.length - kExtensionFields) return Objects{{}, false};
    const int64_t begin = extension.body + static_cast<int64_t>(kExtensionFields);
    return ObjectsBetween(read, begin, begin + dataSize);
}

std::optional<std::string> BodyStart(const ByteReader& read, const Object& object, std::size_t count) {
    return ReadExact(read, object.body, static_cast<std::size_t>(std::min<uint64_t>(count, object.length)));
}

}  // namespace asf
