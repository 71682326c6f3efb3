// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "ControlPort.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvit::usbphone {

// One device on the bus, as listed.
struct UsbDeviceRef {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
};

// One interface of the active configuration (its first alternate setting).
struct UsbInterfaceInfo {
    std::uint8_t number = 0;
    std::uint8_t interfaceClass = 0;
    std::string name;                    // the interface string; empty when it has none or it cannot be read
    std::optional<std::uint8_t> bulkOut; // the first bulk OUT endpoint
    std::optional<std::uint8_t> bulkIn;  // the first bulk IN endpoint
};

// An open device. Closing it releases what was claimed.
class UsbHandle : public ControlPort {
  public:
    virtual std::vector<UsbInterfaceInfo> interfaces() = 0;
    // Takes the interface from a kernel driver that holds it, then claims it.
    virtual UsbStatus claim(std::uint8_t interfaceNumber) = 0;
    virtual void release(std::uint8_t interfaceNumber) = 0;
    virtual TransferResult bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data,
                                     std::chrono::milliseconds timeout) = 0;
    virtual TransferResult bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data,
                                    std::chrono::milliseconds timeout) = 0;
};

struct DeviceList {
    UsbStatus status = UsbStatus::Ok; // Unavailable when the machine has no USB to list
    std::vector<UsbDeviceRef> devices;
};

struct OpenResult {
    UsbStatus status = UsbStatus::Ok;
    std::unique_ptr<UsbHandle> handle; // null unless Ok
};

// The USB stack as the device layer needs it: the seam under the device.
class UsbBus {
  public:
    virtual ~UsbBus() = default;
    virtual DeviceList devices() = 0;
    virtual OpenResult open(const UsbDeviceRef &device) = 0;
};

} // namespace quorvit::usbphone
