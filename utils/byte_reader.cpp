#include "utils/byte_reader.h"

#include <windows.h>

ByteReader FileByteReader(void* file) {
    return [file](int64_t offset, uint8_t* buffer, std::size_t count) -> std::optional<std::size_t> {
        LARGE_INTEGER position;
        position.QuadPart = offset;
        if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return std::nullopt;
        DWORD read = 0;
        if (!ReadFile(file, buffer, static_cast<DWORD>(count), &read, nullptr)) return std::nullopt;
        return read;
    };
}
