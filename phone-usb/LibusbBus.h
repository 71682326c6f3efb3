// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "UsbBus.h"

struct libusb_context;

namespace quorvit::usbphone {

// The bus through libusb-1.0. The context is made on first use, so that a
// machine without USB costs one failed attempt per look.
class LibusbBus : public UsbBus {
  public:
    LibusbBus() = default;
    ~LibusbBus() override;
    LibusbBus(const LibusbBus &) = delete;
    LibusbBus &operator=(const LibusbBus &) = delete;

    DeviceList devices() override;
    OpenResult open(const UsbDeviceRef &device) override;

  private:
    bool ready();

    libusb_context *m_context = nullptr;
};

} // namespace quorvit::usbphone
