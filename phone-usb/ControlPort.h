// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvit::usbphone {

// What became of a USB call, in the driver's own words, so that the layers
// above libusb can be driven by a scripted phone.
enum class UsbStatus {
    Ok,
    Timeout,
    Stall,    // the phone refused the request
    NoDevice, // unplugged
    Busy,     // another program holds the interface
    Access,   // no permission to open the device
    NotFound,
    Unavailable, // no USB on this machine (no usbfs)
    Other,
};

const char *usbStatusName(UsbStatus status);

struct ControlSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

struct TransferResult {
    UsbStatus status = UsbStatus::Ok;
    std::size_t length = 0; // bytes that went out or came in
};

// Endpoint 0 of one open phone: the seam under the transport.
class ControlPort {
  public:
    virtual ~ControlPort() = default;
    // The direction comes from the request type: OUT sends data, IN fills it
    // and tells how much arrived. Never waits longer than the time-out.
    virtual TransferResult control(const ControlSetup &setup, std::span<std::uint8_t> data,
                                   std::chrono::milliseconds timeout) = 0;
};

} // namespace quorvit::usbphone
