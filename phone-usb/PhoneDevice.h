// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Clock.h"
#include "P2kConstants.h"
#include "UsbBus.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvit::usbphone {

struct DeviceTiming {
    std::chrono::milliseconds switchWriteTimeout = kSwitchWriteTimeout;
    std::chrono::milliseconds modemAnswerWait = kModemAnswerWait;
    std::chrono::milliseconds switchDeadline = kSwitchDeadline;
    std::chrono::milliseconds rescanInterval = kRescanInterval;
    std::chrono::milliseconds settleAfterSwitch = kSettleAfterSwitch;
    std::chrono::milliseconds switchRetryAfter = kSwitchRetryAfter;
};

// Why no phone could be reached, in the order a user would look for it.
enum class ConnectProblem {
    None,
    NoUsb,         // the machine has no USB to list (no usbfs)
    NoPhone,       // no device with a known id
    NoPermission,  // the device is there but cannot be opened
    NoInterface,   // no test-command interface in P2K mode
    InterfaceBusy, // another program holds it
    ClaimFailed,   // claiming failed for another reason
    SwitchFailed,  // the switch command could not be sent
    Switching,     // the switch was sent; the phone has not come back yet
    NoReturn,      // the phone did not come back in P2K mode in time
};

const char *connectProblemName(ConnectProblem problem);

// What the last look at the bus found.
struct ConnectReport {
    ConnectProblem problem = ConnectProblem::NoPhone;
    std::optional<UsbDeviceRef> device; // the phone seen, in whatever mode
    std::optional<PhoneMode> mode;
    std::optional<std::uint8_t> interfaceNumber;
    bool switched = false; // AT+MODE=8 was sent during this connect
    // The steps of the switch the modem answered.
    std::optional<std::uint8_t> modemInterface; // the communication interface DTR and RTS went to
    bool linesRaised = false;                   // SET_CONTROL_LINE_STATE was taken
    bool echoOffAnswered = false;               // OK to ATE0
    bool switchAnswered = false;                // OK to AT+MODE=8 before the phone left the bus
    UsbStatus usbStatus = UsbStatus::Ok;        // the USB call that failed, if one did
};

// Finds the phone by id, switches it out of AT mode, claims its test-command
// interface and lets it go again.
class PhoneDevice {
  public:
    PhoneDevice(UsbBus &bus, Clock &clock, DeviceTiming timing = {});
    ~PhoneDevice();
    PhoneDevice(const PhoneDevice &) = delete;
    PhoneDevice &operator=(const PhoneDevice &) = delete;

    // Connects to a phone in P2K mode. A phone in AT mode is sent the switch
    // command (not again while kSwitchRetryAfter runs); with waitForSwitch
    // this call then waits for it to come back, else a later call finds it.
    ConnectReport connect(bool waitForSwitch);
    void disconnect();

    bool connected() const { return m_handle != nullptr; }
    // The claimed phone's endpoint 0; null while not connected.
    ControlPort *port() { return m_handle.get(); }
    std::uint8_t interfaceNumber() const { return m_interface; }
    const ConnectReport &lastReport() const { return m_report; }

  private:
    struct Found {
        UsbDeviceRef device;
        PhoneMode mode;
    };
    std::optional<Found> find(ConnectReport &report);
    bool claimP2k(const UsbDeviceRef &device, ConnectReport &report);
    // DTR and RTS on the modem's interface, ATE0, then AT+MODE=8 on its data
    // interface, each answer awaited for a moment.
    bool sendSwitch(const UsbDeviceRef &device, ConnectReport &report);
    TransferResult send(UsbHandle &handle, const UsbInterfaceInfo &data, std::string_view command);
    // Whether the modem answers OK within the wait.
    bool answeredOk(UsbHandle &handle, std::uint8_t endpoint);
    bool waitForP2k(ConnectReport &report);

    UsbBus &m_bus;
    Clock &m_clock;
    DeviceTiming m_timing;
    std::unique_ptr<UsbHandle> m_handle;
    std::uint8_t m_interface = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastSwitch;
    ConnectReport m_report;
};

} // namespace quorvit::usbphone
