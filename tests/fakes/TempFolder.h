// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace quorvit::test {

// A fresh folder of its own in the system's temporary folder (or in base),
// made with mkdtemp and removed with everything in it when the object goes. Folders
// inside that a test made unreadable are opened up again first, so that
// nothing stays behind.
class TempFolder {
  public:
    explicit TempFolder(const std::string &prefix = "quorvit-test",
                        const std::filesystem::path &base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = pattern;
    }
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path &name) const { return m_path / name; }

  private:
    void remove()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        const auto openUp = [&](const fs::path &folder) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        };
        openUp(m_path);
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                openUp(it->path());
        }
        fs::remove_all(m_path, ec);
    }

    std::filesystem::path m_path;
};

// A TempFolder that is the working directory while it lives.
class TempWorkingFolder {
  public:
    explicit TempWorkingFolder(const std::string &prefix = "quorvit-test")
        : m_previous(std::filesystem::current_path()), m_folder(prefix)
    {
        std::filesystem::current_path(m_folder.path());
    }
    ~TempWorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    TempWorkingFolder(const TempWorkingFolder &) = delete;
    TempWorkingFolder &operator=(const TempWorkingFolder &) = delete;

    const std::filesystem::path &path() const { return m_folder.path(); }

  private:
    std::filesystem::path m_previous;
    TempFolder m_folder;
};

} // namespace quorvit::test
