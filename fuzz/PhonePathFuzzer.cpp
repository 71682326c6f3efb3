// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual phone takes any path its caller hands it. Every path must be
// refused or name a plain file inside the phone's root: no "..", link or odd
// name may reach a file outside it.
#include "FuzzCheck.h"
#include "VirtualPhonePath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" {
std::int32_t P2K_Init(std::int32_t zero);
std::int32_t File_Create(const char *phonePath, std::int32_t attributes);
std::int32_t File_Write(const void *data, std::uint32_t count);
std::int32_t File_Close();
std::int32_t File_Delete(const char *phonePath);
}

namespace fs = std::filesystem;
using quorvit::virtualphone::vp_resolve;

namespace {

// scratch/phone is the root; scratch/outside is what a path must never reach,
// linked from inside the root as "ln" and "a/ln". "file" is a plain file and
// "dir" a folder, both kept between inputs.
struct Layout {
    fs::path scratch;
    fs::path root;
    fs::path outside;
};

const Layout &layout()
{
    static const Layout *l = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto *made = new Layout;
        made->scratch = base / ("quorvit-fuzz-phone-" + std::to_string(::getpid()));
        made->root = made->scratch / "phone";
        made->outside = made->scratch / "outside";
        fs::create_directories(made->root / "a");
        fs::create_directories(made->root / "dir");
        fs::create_directories(made->outside);
        fs::create_symlink(made->outside, made->root / "ln");
        fs::create_symlink(made->outside, made->root / "a" / "ln");
        std::fclose(std::fopen((made->root / "file").c_str(), "wb"));
        ::setenv("P2KAPI_PHONE_DIR", made->root.c_str(), 1);
        P2K_Init(0);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(layout().scratch, ec);
        });
        return made;
    }();
    return *l;
}

bool isFixture(const fs::path &relative)
{
    const std::string s = relative.string();
    return s == "a" || s == "dir" || s == "ln" || s == "file" || s == "a/ln";
}

// Back to the fixed layout: everything an input made below the root goes.
void restore(const Layout &l)
{
    for (const auto &top : {l.root, l.root / "a", l.root / "dir"}) {
        for (const auto &entry : fs::directory_iterator(top)) {
            if (!isFixture(entry.path().lexically_relative(l.root)))
                fs::remove_all(entry.path());
        }
    }
    // A path may name "file" itself: writing and deleting it is allowed.
    if (!fs::exists(fs::symlink_status(l.root / "file")))
        std::fclose(std::fopen((l.root / "file").c_str(), "wb"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Layout &l = layout();
    const std::string_view path(reinterpret_cast<const char *>(data), size);

    // The rules alone: the names are plain names, and together they are the path.
    if (const auto components = vp_resolve(path)) {
        std::string joined;
        for (const std::string &name : *components) {
            FUZZ_CHECK(!name.empty() && name != "." && name != ".." && name.size() <= 255);
            FUZZ_CHECK(name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos);
            joined += (joined.empty() ? "" : "/") + name;
        }
        FUZZ_CHECK(joined == (path.starts_with('/') ? path.substr(1) : path));
    }

    // The library, with the path as the C string its callers pass.
    const std::string cPath(path.substr(0, path.find('\0')));
    const auto components = vp_resolve(cPath);
    const std::int32_t created = File_Create(cPath.c_str(), 0);
    if (created != -1) {
        FUZZ_CHECK(components.has_value());
        FUZZ_CHECK(File_Write("abc", 3) == 0);
        File_Close();
        fs::path file = l.root;
        for (const std::string &name : *components)
            file /= name;
        FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(file)) && fs::file_size(file) == 3);
        FUZZ_CHECK(File_Delete(cPath.c_str()) == 0);
        FUZZ_CHECK(!fs::exists(fs::symlink_status(file)));
    } else {
        File_Close();
        FUZZ_CHECK(File_Delete(cPath.c_str()) != 0 || !components);
    }

    // Nothing outside the root, and the fixtures as they were.
    FUZZ_CHECK(fs::is_empty(l.outside));
    FUZZ_CHECK(std::distance(fs::directory_iterator(l.scratch), fs::directory_iterator()) == 2);
    FUZZ_CHECK(fs::is_symlink(l.root / "ln") && fs::is_symlink(l.root / "a" / "ln"));
    restore(l);
    return 0;
}
