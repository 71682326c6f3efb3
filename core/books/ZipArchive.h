// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "books/Book.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace quorvit::books::detail {

class ZipMember;

// A zip archive read in place with libzip, from a file or from memory:
// members are unpacked as they are read, never to the disk. Opening refuses
// an archive with a member whose path is absolute or climbs out with "..".
class ZipArchive {
  public:
    // The archive, or nothing with error set (DamagedArchive, UnsafePath, CannotOpen).
    static std::unique_ptr<ZipArchive> open(const BookInput &input, std::optional<BookError> &error);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    std::int64_t count() const { return m_count; }
    std::string name(std::int64_t index) const;
    // The index of the member with exactly this path, or -1.
    std::int64_t find(const std::string &path) const;

    // What the member says it unpacks to, 0 when unknown or missing.
    std::uint64_t declaredSize(const std::string &path) const;

    // A member to read, or nothing with error set (MemberTooLarge, Encrypted, DamagedArchive).
    std::unique_ptr<ZipMember> openMember(std::int64_t index, std::optional<BookError> &error);

    const std::string &file() const { return m_file; }

  private:
    ZipArchive(zip_t *archive, std::string file);

    zip_t *m_archive = nullptr;
    std::string m_file;
    std::int64_t m_count = 0;
};

// One member as a stream of its unpacked bytes. A member that gives more
// bytes than it declares, or whose check sum fails, is damaged.
class ZipMember {
  public:
    ZipMember(zip_file_t *file, std::string archive, std::string name, std::uint64_t size);
    ~ZipMember();
    ZipMember(const ZipMember &) = delete;
    ZipMember &operator=(const ZipMember &) = delete;

    // Up to size bytes; 0 at the end, -1 on an error (then error() tells).
    int read(char *data, int size);
    // The rest of the member appended to bytes; nothing, or why it failed. A
    // member is bounded by kMaxMemberBytes, so it fits in memory.
    std::optional<BookError> readAll(std::string &bytes);
    const std::optional<BookError> &error() const { return m_error; }
    const std::string &name() const { return m_name; }

  private:
    zip_file_t *m_file = nullptr;
    std::string m_archive;
    std::string m_name;
    std::uint64_t m_size = 0;
    std::uint64_t m_done = 0;
    std::optional<BookError> m_error;
};

// A member path that is absolute or has a ".." component.
bool unsafeMemberPath(std::string_view path);

} // namespace quorvit::books::detail
