// SPDX-License-Identifier: GPL-2.0-or-later
#include "ControlPort.h"

namespace quorvit::usbphone {

const char *usbStatusName(UsbStatus status)
{
    switch (status) {
    case UsbStatus::Ok: return "ok";
    case UsbStatus::Timeout: return "time-out";
    case UsbStatus::Stall: return "stall";
    case UsbStatus::NoDevice: return "no device";
    case UsbStatus::Busy: return "busy";
    case UsbStatus::Access: return "access denied";
    case UsbStatus::NotFound: return "not found";
    case UsbStatus::Unavailable: return "no USB";
    case UsbStatus::Other: return "error";
    }
    return "?";
}

} // namespace quorvit::usbphone
