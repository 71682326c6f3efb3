// SPDX-License-Identifier: GPL-2.0-or-later
#include "books/ZipArchive.h"

#include <zip.h>

#include <cerrno>
#include <cstring>

namespace quorvit::books::detail {

namespace {

std::string zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

BookError archiveError(Problem problem, const std::string &file, std::string member, std::string detail)
{
    BookError error;
    error.problem = problem;
    error.file = file;
    error.member = std::move(member);
    error.detail = std::move(detail);
    return error;
}

} // namespace

bool unsafeMemberPath(std::string_view path)
{
    if (path.starts_with('/') || path.starts_with('\\'))
        return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

ZipArchive::ZipArchive(zip_t *archive, std::string file) : m_archive(archive), m_file(std::move(file))
{
    m_count = zip_get_num_entries(m_archive, 0);
}

ZipArchive::~ZipArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

std::unique_ptr<ZipArchive> ZipArchive::open(const BookInput &input, std::optional<BookError> &error)
{
    zip_t *archive = nullptr;
    int code = ZIP_ER_OK;
    if (input.inMemory) {
        zip_error_t sourceError;
        zip_error_init(&sourceError);
        zip_source_t *source = zip_source_buffer_create(input.bytes.data(), input.bytes.size(), 0, &sourceError);
        if (source) {
            archive = zip_open_from_source(source, ZIP_RDONLY, &sourceError);
            if (!archive)
                zip_source_free(source);
        }
        code = zip_error_code_zip(&sourceError);
        zip_error_fini(&sourceError);
    } else {
        archive = zip_open(input.name.c_str(), ZIP_RDONLY, &code);
    }
    if (!archive) {
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT || code == ZIP_ER_MEMORY)
            error = archiveError(Problem::CannotOpen, input.name, {}, zipErrorText(code));
        else
            error = archiveError(Problem::DamagedArchive, input.name, {}, zipErrorText(code));
        return nullptr;
    }
    std::unique_ptr<ZipArchive> result(new ZipArchive(archive, input.name));
    for (std::int64_t i = 0; i < result->m_count; ++i) {
        const std::string name = result->name(i);
        if (unsafeMemberPath(name)) {
            error = archiveError(Problem::UnsafePath, input.name, name, {});
            return nullptr;
        }
    }
    return result;
}

std::string ZipArchive::name(std::int64_t index) const
{
    const char *name = zip_get_name(m_archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return name ? name : "";
}

std::int64_t ZipArchive::find(const std::string &path) const
{
    return zip_name_locate(m_archive, path.c_str(), ZIP_FL_ENC_GUESS);
}

std::uint64_t ZipArchive::declaredSize(const std::string &path) const
{
    const std::int64_t index = find(path);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return stat.size;
}

std::unique_ptr<ZipMember> ZipArchive::openMember(std::int64_t index, std::optional<BookError> &error)
{
    const auto at = static_cast<zip_uint64_t>(index);
    const std::string member = name(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, at, 0, &stat) != 0) {
        error = archiveError(Problem::DamagedArchive, m_file, member, zip_strerror(m_archive));
        return nullptr;
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxMemberBytes) {
        error = archiveError(Problem::MemberTooLarge, m_file, member, {});
        error->size = stat.size;
        return nullptr;
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        error = archiveError(Problem::Encrypted, m_file, member, {});
        return nullptr;
    }
    zip_file_t *file = zip_fopen_index(m_archive, at, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_archive));
        error = archiveError(code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD ? Problem::Encrypted
                                                                                   : Problem::DamagedArchive,
                             m_file, member, zip_strerror(m_archive));
        return nullptr;
    }
    return std::make_unique<ZipMember>(file, m_file, member, stat.size);
}

ZipMember::ZipMember(zip_file_t *file, std::string archive, std::string name, std::uint64_t size)
    : m_file(file), m_archive(std::move(archive)), m_name(std::move(name)), m_size(size)
{
}

ZipMember::~ZipMember()
{
    if (m_file)
        zip_fclose(m_file);
}

std::optional<BookError> ZipMember::readAll(std::string &bytes)
{
    char block[64 * 1024];
    for (int n = 0; (n = read(block, sizeof block)) != 0;) {
        if (n < 0)
            return m_error;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

int ZipMember::read(char *data, int size)
{
    if (m_error)
        return -1;
    if (size <= 0)
        return 0;
    const zip_int64_t got = zip_fread(m_file, data, static_cast<zip_uint64_t>(size));
    if (got < 0) {
        m_error = archiveError(Problem::DamagedArchive, m_archive, m_name, zip_file_strerror(m_file));
        return -1;
    }
    m_done += static_cast<std::uint64_t>(got);
    if (m_done > m_size) {
        m_error = archiveError(Problem::DamagedArchive, m_archive, m_name, "it unpacks to more than it declares");
        return -1;
    }
    return static_cast<int>(got);
}

} // namespace quorvit::books::detail
