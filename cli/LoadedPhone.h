#pragma once

#include "phone/DynamicPhoneLibrary.h"
#include "phone/PhoneLink.h"

namespace quorvit::cli {

// The phone link over libp2kapi.so, from beside the program first, then the
// system's path; started as the window starts it.
struct LoadedPhone {
    phone::DynamicPhoneLibrary::LoadResult loaded;
    phone::PhoneLink link;

    LoadedPhone()
        : loaded(phone::DynamicPhoneLibrary::load(phone::executableDirectory())),
          link(loaded.library.get(), loaded.error)
    {
        link.start();
    }
};

} // namespace quorvit::cli
