// SPDX-License-Identifier: GPL-2.0-or-later
#include "phone/DynamicPhoneLibrary.h"

#include <dlfcn.h>
#include <system_error>

namespace quorvit::phone {

struct DynamicPhoneLibrary::Functions {
    std::int32_t (*init)(std::int32_t) = nullptr;
    std::int32_t (*getStatus)() = nullptr;
    std::int32_t (*volInfo)(void *) = nullptr;
    std::int32_t (*create)(const char *, std::int32_t) = nullptr;
    std::int32_t (*write)(const void *, std::uint32_t) = nullptr;
    std::int32_t (*close)() = nullptr;
    std::int32_t (*remove)(const char *) = nullptr;
};

namespace {

std::string lastLoaderError(const std::string &fallback)
{
    const char *text = ::dlerror();
    return text ? std::string(text) : fallback;
}

template <typename F>
bool lookUp(void *handle, const std::string &file, const char *name, F &function, std::string &error)
{
    ::dlerror();
    void *symbol = ::dlsym(handle, name);
    if (!symbol) {
        error = lastLoaderError(file + ": no " + name);
        return false;
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    function = reinterpret_cast<F>(symbol);
    return true;
}

} // namespace

DynamicPhoneLibrary::LoadResult DynamicPhoneLibrary::load(const std::filesystem::path &firstDirectory)
{
    return load(firstDirectory, PhoneChoice{});
}

DynamicPhoneLibrary::LoadResult DynamicPhoneLibrary::load(const std::filesystem::path &firstDirectory,
                                                          const PhoneChoice &choice)
{
    LoadResult result;
    void *handle = nullptr;
    const std::filesystem::path file = choice.fileName();
    const std::string fileText = file.string();
    if (file.has_parent_path()) {
        // A path of the user's is taken as it is, relative to the working folder.
        handle = ::dlopen(fileText.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            result.error = lastLoaderError(fileText);
            return result;
        }
    } else if (!firstDirectory.empty()) {
        // Beside the program in a build tree, in its private folder when
        // installed. The folder is named here rather than left to the
        // program's run path, which dlopen does not consult when another
        // library (a sanitizer's, say) stands between the caller and it.
        for (const std::filesystem::path &folder : {firstDirectory, firstDirectory / kPrivateFolder}) {
            const std::filesystem::path candidate = (folder / file).lexically_normal();
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec)) {
                handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!handle)
                    result.error = lastLoaderError(candidate.string());
                break;
            }
        }
    }
    if (!handle) {
        handle = ::dlopen(fileText.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // The one beside the program explains more than "not in the path".
            if (result.error.empty())
                result.error = lastLoaderError(fileText);
            return result;
        }
        result.error.clear();
    }

    auto functions = std::make_unique<Functions>();
    if (!lookUp(handle, fileText, "P2K_Init", functions->init, result.error) ||
        !lookUp(handle, fileText, "P2K_GetStatus", functions->getStatus, result.error) ||
        !lookUp(handle, fileText, "File_VolInfo", functions->volInfo, result.error) ||
        !lookUp(handle, fileText, "File_Create", functions->create, result.error) ||
        !lookUp(handle, fileText, "File_Write", functions->write, result.error) ||
        !lookUp(handle, fileText, "File_Close", functions->close, result.error) ||
        !lookUp(handle, fileText, "File_Delete", functions->remove, result.error)) {
        ::dlclose(handle);
        return result;
    }
    result.library.reset(new DynamicPhoneLibrary(handle, std::move(functions)));
    return result;
}

DynamicPhoneLibrary::DynamicPhoneLibrary(void *handle, std::unique_ptr<Functions> functions)
    : m_handle(handle), m_functions(std::move(functions))
{
}

DynamicPhoneLibrary::~DynamicPhoneLibrary()
{
    ::dlclose(m_handle);
}

std::int32_t DynamicPhoneLibrary::init(std::int32_t zero)
{
    return m_functions->init(zero);
}

std::int32_t DynamicPhoneLibrary::getStatus()
{
    return m_functions->getStatus();
}

std::int32_t DynamicPhoneLibrary::volumeInfo(void *volumeInfoBuffer)
{
    return m_functions->volInfo(volumeInfoBuffer);
}

std::int32_t DynamicPhoneLibrary::createFile(const char *phonePath, std::int32_t attributes)
{
    return m_functions->create(phonePath, attributes);
}

std::int32_t DynamicPhoneLibrary::writeFile(const void *data, std::uint32_t count)
{
    return m_functions->write(data, count);
}

std::int32_t DynamicPhoneLibrary::closeFile()
{
    return m_functions->close();
}

std::int32_t DynamicPhoneLibrary::deleteFile(const char *phonePath)
{
    return m_functions->remove(phonePath);
}

void *DynamicPhoneLibrary::symbol(const char *name) const
{
    return ::dlsym(m_handle, name);
}

std::filesystem::path executableDirectory()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return self.parent_path();
}

} // namespace quorvit::phone
