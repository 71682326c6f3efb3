// SPDX-License-Identifier: GPL-2.0-or-later
#include "formats/FormatsModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace quorvit::formats {

namespace {

struct Loaded {
    const Functions *functions = nullptr;
    std::string error;
};

std::string loaderError(const std::string &fallback)
{
    const char *text = ::dlerror();
    return text ? std::string(text) : fallback;
}

Loaded load()
{
    Loaded loaded;
    void *handle = nullptr;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Named here rather than left to a run path, which dlopen does not
        // consult when a sanitizer's library stands between.
        const std::filesystem::path folder = self.parent_path();
        for (const std::filesystem::path &candidate : {folder / kFileName, folder / kPrivateFolder / kFileName}) {
            const std::filesystem::path file = candidate.lexically_normal();
            if (std::filesystem::exists(file, ec)) {
                handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!handle)
                    loaded.error = loaderError(file.string());
                break;
            }
        }
    }
    if (!handle && loaded.error.empty()) {
        handle = ::dlopen(kFileName, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            loaded.error = loaderError(kFileName);
    }
    if (!handle)
        return loaded;
    ::dlerror();
    void *entry = ::dlsym(handle, kEntryName);
    if (!entry) {
        loaded.error = loaderError(std::string(kFileName) + ": no " + kEntryName);
        ::dlclose(handle);
        return loaded;
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function
    // pointer. The module stays loaded for the rest of the process.
    loaded.functions = reinterpret_cast<const Functions *(*)()>(entry)();
    return loaded;
}

const Loaded &once()
{
    static const Loaded loaded = load();
    return loaded;
}

} // namespace

const Functions *functions()
{
    return once().functions;
}

const std::string &loadError()
{
    return once().error;
}

} // namespace quorvit::formats
