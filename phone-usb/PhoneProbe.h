// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Clock.h"
#include "UsbBus.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvit::usbphone {

// The udev rule that gives the user at the seat the phone and keeps
// ModemManager off it; the same text as 70-quorvit-motorola.rules.
inline constexpr std::string_view kUdevRuleFile = "/etc/udev/rules.d/70-quorvit-motorola.rules";
inline constexpr std::string_view kUdevRule =
    "ACTION!=\"remove\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"22b8\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
    "ACTION!=\"remove\", SUBSYSTEM==\"usb\", ATTR{idVendor}==\"22b8\", MODE=\"0660\", TAG+=\"uaccess\"\n";

struct ProbeReport {
    bool answered = false;          // a phone was reached and answered P2K commands
    std::vector<std::string> lines; // what was found, or why not, in plain words
};

// Looks at the bus as the driver does and tells what it sees: the phones and
// their mode, the switch, the interface, volumes and free space.
ProbeReport probePhone(UsbBus &bus, Clock &clock);

} // namespace quorvit::usbphone
