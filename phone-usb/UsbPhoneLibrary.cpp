// SPDX-License-Identifier: GPL-2.0-or-later
// The phone access library's seven functions over a Motorola phone on a USB
// cable, for programs that load it in place of the virtual phone.

#include "Clock.h"
#include "LibusbBus.h"
#include "PhoneProbe.h"
#include "UsbPhone.h"

#include <cstdint>
#include <mutex>

#define P2K_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using quorvit::usbphone::LibusbBus;
using quorvit::usbphone::ProbeReport;
using quorvit::usbphone::SystemClock;
using quorvit::usbphone::UsbPhone;

struct Driver {
    std::mutex mutex;
    LibusbBus bus;
    SystemClock clock;
    UsbPhone phone{bus, clock};
};

Driver &driver()
{
    static Driver instance;
    return instance;
}

} // namespace

P2K_EXPORT std::int32_t P2K_Init(std::int32_t)
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.init();
}

P2K_EXPORT std::int32_t P2K_GetStatus()
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.status();
}

P2K_EXPORT std::int32_t File_VolInfo(void *)
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.volumeInfo();
}

P2K_EXPORT std::int32_t File_Create(const char *phonePath, std::int32_t attributes)
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.create(phonePath, attributes);
}

P2K_EXPORT std::int32_t File_Write(const void *data, std::uint32_t count)
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.write(data, count);
}

P2K_EXPORT std::int32_t File_Close()
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.close();
}

P2K_EXPORT std::int32_t File_Delete(const char *phonePath)
{
    Driver &d = driver();
    std::lock_guard lock(d.mutex);
    return d.phone.remove(phonePath);
}

// Not one of the seven: what `quorvit-cli phone probe` prints, one call of
// line per line, here so that the command line loads libusb only for it.
// 1 when a phone answered, else 0. The probe has a bus of its own.
P2K_EXPORT std::int32_t Quorvit_ProbePhone(void (*line)(const char *text, void *context), void *context)
{
    LibusbBus bus;
    SystemClock clock;
    const ProbeReport report = quorvit::usbphone::probePhone(bus, clock);
    for (const std::string &text : report.lines)
        line(text.c_str(), context);
    return report.answered ? 1 : 0;
}
