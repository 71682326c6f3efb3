// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

namespace quorvit::phone {

// The phone access library's seven calls (its C functions P2K_Init,
// P2K_GetStatus, File_VolInfo, File_Create, File_Write, File_Close and
// File_Delete, in this order). Every argument and result is a 32-bit value; paths are zero-terminated single-byte
// strings. The library keeps one current file: writeFile and closeFile act on the file of the last createFile.
class PhoneLibrary {
  public:
    virtual ~PhoneLibrary() = default;

    // The argument is always 0; the result is not used.
    virtual std::int32_t init(std::int32_t zero) = 0;
    // 1 = a phone is connected and ready; an unchanged state reads back the same value.
    virtual std::int32_t getStatus() = 0;
    // Free bytes of the phone's file system, signed. The buffer is 4 bytes the
    // caller owns and never looks at.
    virtual std::int32_t volumeInfo(void *volumeInfoBuffer) = 0;
    // -1 = failure; anything else = the file exists and is open for writing.
    virtual std::int32_t createFile(const char *phonePath, std::int32_t attributes) = 0;
    // Only the low 16 bits of count are defined. 0 = written.
    virtual std::int32_t writeFile(const void *data, std::uint32_t count) = 0;
    // The result is not used.
    virtual std::int32_t closeFile() = 0;
    // 0 = deleted; kNoSuchFile = there was no such file; kNotKnownIfThere = the
    // phone refused the delete of a name it may not hold; anything else = failure.
    virtual std::int32_t deleteFile(const char *phonePath) = 0;
};

// What deleteFile answers for a name the phone does not hold. A library that
// cannot tell this apart from a failure answers with some other value.
inline constexpr std::int32_t kNoSuchFile = 2;

// What deleteFile answers when the phone refused the delete and could not be
// asked whether it holds the name: a phone refuses the delete of a missing
// name as well, so this is no failure, only not known.
inline constexpr std::int32_t kNotKnownIfThere = 4;

} // namespace quorvit::phone
