#pragma once

#include <cstdint>

namespace quorvit {

// The phone access library's seven calls. Every argument and result is a
// 32-bit value; paths are zero-terminated single-byte strings. The library
// keeps one current file: File_Write and File_Close act on the file of the last
// File_Create.
class PhoneLibrary {
  public:
    virtual ~PhoneLibrary() = default;

    // The argument is always 0; the result is not used.
    virtual std::int32_t P2K_Init(std::int32_t zero) = 0;
    // 1 = a phone is connected and ready; an unchanged state reads back the same value.
    virtual std::int32_t P2K_GetStatus() = 0;
    // Free bytes of the phone's file system, signed. The buffer is 4 bytes the
    // caller owns and never looks at.
    virtual std::int32_t File_VolInfo(void *volumeInfoBuffer) = 0;
    // -1 = failure; anything else = the file exists and is open for writing.
    virtual std::int32_t File_Create(const char *phonePath, std::int32_t attributes) = 0;
    // Only the low 16 bits of count are defined. 0 = written.
    virtual std::int32_t File_Write(const void *data, std::uint32_t count) = 0;
    // The result is not used.
    virtual std::int32_t File_Close() = 0;
    // 0 = deleted.
    virtual std::int32_t File_Delete(const char *phonePath) = 0;
};

} // namespace quorvit
