// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvit {

// A file the program writes into its own folders (upload/, temp/). It is
// written under a fresh name beside its own (createBeside) and renamed over
// its name by close(), once whole: whatever stood under the name, a symbolic
// link, a hard link to a file elsewhere or an old file, is replaced, never
// written through, and a run stopped half-way leaves no cut file under it.
// Errors come back as error codes; a file never closed is removed when the
// object goes, and the name keeps what it held.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile &&other) noexcept;
    OutputFile &operator=(OutputFile &&other) noexcept;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // A new, empty file open for reading and writing, to be put under path.
    static OutputFile create(const std::filesystem::path &path, std::error_code &error);

    bool isOpen() const { return m_fd >= 0; }
    // Appends the bytes.
    bool write(std::string_view bytes, std::error_code &error);
    // Reads what was written, from offset on; returns the count (0 at the end).
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size, std::error_code &error) const;
    std::uint64_t size() const { return m_size; }
    // Puts what was written on the disk.
    bool sync(std::error_code &error);
    // Closes the file and puts it under its name; a failed close or rename
    // is an error, and the name then keeps what it held.
    bool close(std::error_code &error);

  private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::filesystem::path m_path;
    std::filesystem::path m_temporary; // until it is put in place
};

// Removes whatever file, link or special file stands under the name; a
// missing one is no error. A folder is not removed.
bool removeName(const std::filesystem::path &path, std::error_code &error);

// A new file under a name beside path that nothing held before (O_CREAT with
// O_EXCL and O_NOFOLLOW, so no link standing anywhere is written through);
// its descriptor, or -1 with error. The caller puts it in place with
// putInPlace once it is whole, so that a cut file never shows under the
// real name.
int createBeside(const std::filesystem::path &path, std::filesystem::path &temporary, std::error_code &error);

// Whether name (a file name, no folder) is one that createBeside gives beside
// a file named of, or beside any file when of is empty: what a killed run
// leaves behind.
bool isBesideName(std::string_view name, std::string_view of = {});

// Renames temporary over path: whatever stood there, a link included, is
// replaced, never followed. On failure temporary is removed.
bool putInPlace(const std::filesystem::path &temporary, const std::filesystem::path &path, std::error_code &error);

// A whole small file written at once through createBeside and putInPlace.
bool replaceWhole(const std::filesystem::path &path, std::string_view bytes, std::error_code &error,
                  std::filesystem::path *failedName = nullptr);

} // namespace quorvit
