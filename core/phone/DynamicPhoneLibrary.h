// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "phone/PhoneChoice.h"
#include "phone/PhoneLibrary.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorvit::phone {

// The phone access library loaded at run time by name, so that any library
// with the same C interface can stand in for the virtual phone.
class DynamicPhoneLibrary : public PhoneLibrary {
  public:
    static constexpr const char *kFileName = "libp2kapi.so";
    // Where an installed program's phone libraries lie, relative to its folder.
    static constexpr const char *kPrivateFolder = "../lib/quorvit";

    struct LoadResult {
        std::unique_ptr<DynamicPhoneLibrary> library; // null when it could not be loaded
        std::string error;                            // the loader's text, UTF-8
    };

    // Tries firstDirectory/libp2kapi.so, then the same below
    // firstDirectory/kPrivateFolder, then the system's library path. A
    // library that lacks one of the seven functions is not loaded.
    static LoadResult load(const std::filesystem::path &firstDirectory);
    // The same for the library the choice names; a path with a folder in it
    // is loaded from there only.
    static LoadResult load(const std::filesystem::path &firstDirectory, const PhoneChoice &choice);

    ~DynamicPhoneLibrary() override;
    DynamicPhoneLibrary(const DynamicPhoneLibrary &) = delete;
    DynamicPhoneLibrary &operator=(const DynamicPhoneLibrary &) = delete;

    std::int32_t init(std::int32_t zero) override;
    std::int32_t getStatus() override;
    std::int32_t volumeInfo(void *volumeInfoBuffer) override;
    std::int32_t createFile(const char *phonePath, std::int32_t attributes) override;
    std::int32_t writeFile(const void *data, std::uint32_t count) override;
    std::int32_t closeFile() override;
    std::int32_t deleteFile(const char *phonePath) override;

    // A function of the library beyond the seven, or nullptr when it has none.
    void *symbol(const char *name) const;

  private:
    struct Functions;
    DynamicPhoneLibrary(void *handle, std::unique_ptr<Functions> functions);

    void *m_handle;
    std::unique_ptr<Functions> m_functions;
};

// The folder of the running executable (from /proc/self/exe); empty when it
// cannot be told.
std::filesystem::path executableDirectory();

} // namespace quorvit::phone
