#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace quorvit::test {

// A fresh folder of its own in the system's temporary folder, made with
// mkdtemp and removed with everything in it when the object goes. Folders
// inside that a test made unreadable are opened up again first, so that
// nothing stays behind.
class TempFolder {
  public:
    explicit TempFolder(const std::string &prefix = "quorvit-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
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

} // namespace quorvit::test
