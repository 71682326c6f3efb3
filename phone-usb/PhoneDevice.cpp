// SPDX-License-Identifier: GPL-2.0-or-later
#include "PhoneDevice.h"

#include <algorithm>

namespace quorvit::usbphone {

namespace {

std::optional<PhoneMode> modeOf(const UsbDeviceRef &device)
{
    for (const KnownId &known : kKnownIds) {
        if (known.vendor == device.vendor && known.product == device.product)
            return known.mode;
    }
    return std::nullopt;
}

// By its string first; by number and class when the strings could not be read.
const UsbInterfaceInfo *testCommandInterface(const std::vector<UsbInterfaceInfo> &interfaces)
{
    for (const UsbInterfaceInfo &info : interfaces) {
        if (info.name == kTestCommandInterface)
            return &info;
    }
    for (const UsbInterfaceInfo &info : interfaces) {
        if (info.number == kTestCommandInterfaceNumber && info.interfaceClass == kVendorSpecificClass &&
            info.name.empty())
            return &info;
    }
    return nullptr;
}

const UsbInterfaceInfo *dataInterface(const std::vector<UsbInterfaceInfo> &interfaces)
{
    for (const UsbInterfaceInfo &info : interfaces) {
        if (info.name == kDataInterface && info.bulkOut)
            return &info;
    }
    for (const UsbInterfaceInfo &info : interfaces) {
        if (info.interfaceClass == kCdcDataClass && info.bulkOut)
            return &info;
    }
    return nullptr;
}

const UsbInterfaceInfo *communicationInterface(const std::vector<UsbInterfaceInfo> &interfaces)
{
    for (const UsbInterfaceInfo &info : interfaces) {
        if (info.interfaceClass == kCdcCommunicationClass)
            return &info;
    }
    return nullptr;
}

ConnectProblem openProblem(UsbStatus status, ConnectProblem otherwise)
{
    switch (status) {
    case UsbStatus::Access: return ConnectProblem::NoPermission;
    case UsbStatus::NoDevice:
    case UsbStatus::NotFound: return ConnectProblem::NoPhone;
    case UsbStatus::Busy: return ConnectProblem::InterfaceBusy;
    default: return otherwise;
    }
}

} // namespace

const char *connectProblemName(ConnectProblem problem)
{
    switch (problem) {
    case ConnectProblem::None: return "connected";
    case ConnectProblem::NoUsb: return "no USB";
    case ConnectProblem::NoPhone: return "no phone";
    case ConnectProblem::NoPermission: return "no permission";
    case ConnectProblem::NoInterface: return "no test-command interface";
    case ConnectProblem::InterfaceBusy: return "interface busy";
    case ConnectProblem::ClaimFailed: return "claim failed";
    case ConnectProblem::SwitchFailed: return "switch failed";
    case ConnectProblem::Switching: return "switching";
    case ConnectProblem::NoReturn: return "no return after switch";
    }
    return "?";
}

PhoneDevice::PhoneDevice(UsbBus &bus, Clock &clock, DeviceTiming timing) : m_bus(bus), m_clock(clock), m_timing(timing)
{
}

PhoneDevice::~PhoneDevice()
{
    disconnect();
}

void PhoneDevice::disconnect()
{
    if (m_handle)
        m_handle->release(m_interface);
    m_handle.reset();
}

std::optional<PhoneDevice::Found> PhoneDevice::find(ConnectReport &report)
{
    const DeviceList list = m_bus.devices();
    if (list.status != UsbStatus::Ok) {
        report.problem = ConnectProblem::NoUsb;
        report.usbStatus = list.status;
        return std::nullopt;
    }
    std::optional<Found> found;
    for (const UsbDeviceRef &device : list.devices) {
        const auto mode = modeOf(device);
        // A phone already in P2K mode wins over one that would need switching.
        if (mode && (!found || (found->mode == PhoneMode::At && *mode == PhoneMode::P2k)))
            found = Found{device, *mode};
    }
    if (!found) {
        report.problem = ConnectProblem::NoPhone;
        return std::nullopt;
    }
    report.device = found->device;
    report.mode = found->mode;
    return found;
}

bool PhoneDevice::claimP2k(const UsbDeviceRef &device, ConnectReport &report)
{
    report.device = device;
    report.mode = PhoneMode::P2k;
    OpenResult opened = m_bus.open(device);
    if (opened.status != UsbStatus::Ok || !opened.handle) {
        report.problem = openProblem(opened.status, ConnectProblem::ClaimFailed);
        report.usbStatus = opened.status;
        return false;
    }
    const auto interfaces = opened.handle->interfaces();
    const UsbInterfaceInfo *info = testCommandInterface(interfaces);
    if (!info) {
        report.problem = ConnectProblem::NoInterface;
        return false;
    }
    report.interfaceNumber = info->number;
    const UsbStatus claimed = opened.handle->claim(info->number);
    if (claimed != UsbStatus::Ok) {
        report.problem = openProblem(claimed, ConnectProblem::ClaimFailed);
        report.usbStatus = claimed;
        return false;
    }
    m_handle = std::move(opened.handle);
    m_interface = info->number;
    report.problem = ConnectProblem::None;
    return true;
}

bool PhoneDevice::sendSwitch(const UsbDeviceRef &device, ConnectReport &report)
{
    OpenResult opened = m_bus.open(device);
    if (opened.status != UsbStatus::Ok || !opened.handle) {
        report.problem = openProblem(opened.status, ConnectProblem::SwitchFailed);
        report.usbStatus = opened.status;
        return false;
    }
    UsbHandle &handle = *opened.handle;
    const auto interfaces = handle.interfaces();
    const UsbInterfaceInfo *info = dataInterface(interfaces);
    if (!info) {
        report.problem = ConnectProblem::SwitchFailed;
        return false;
    }
    // DTR and RTS first; a modem that ignores the request may still switch.
    const UsbInterfaceInfo *modem = communicationInterface(interfaces);
    if (modem && handle.claim(modem->number) == UsbStatus::Ok) {
        report.modemInterface = modem->number;
        const ControlSetup lines{kCdcRequestTypeOut, kCdcSetControlLineState, kCdcDtrAndRts, modem->number};
        report.linesRaised = handle.control(lines, {}, kTransferTimeout).status == UsbStatus::Ok;
    }
    const auto releaseModem = [&] {
        if (report.modemInterface)
            handle.release(*report.modemInterface);
    };
    const UsbStatus claimed = handle.claim(info->number);
    if (claimed != UsbStatus::Ok) {
        releaseModem();
        report.problem = openProblem(claimed, ConnectProblem::SwitchFailed);
        report.usbStatus = claimed;
        return false;
    }
    send(handle, *info, kEchoOffCommand);
    report.echoOffAnswered = info->bulkIn && answeredOk(handle, *info->bulkIn);
    const TransferResult written = send(handle, *info, kSwitchCommand);
    const bool sent = written.status == UsbStatus::Ok && written.length == kSwitchCommand.size();
    // The phone may answer before it leaves the bus, or just leave.
    report.switchAnswered = sent && info->bulkIn && answeredOk(handle, *info->bulkIn);
    handle.release(info->number);
    releaseModem();
    if (!sent) {
        report.problem = ConnectProblem::SwitchFailed;
        report.usbStatus = written.status;
        return false;
    }
    m_lastSwitch = m_clock.now();
    report.switched = true;
    return true;
}

TransferResult PhoneDevice::send(UsbHandle &handle, const UsbInterfaceInfo &data, std::string_view command)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(command.data()), command.size());
    return handle.bulkWrite(*data.bulkOut, bytes, m_timing.switchWriteTimeout);
}

bool PhoneDevice::answeredOk(UsbHandle &handle, std::uint8_t endpoint)
{
    std::string answer;
    const auto deadline = m_clock.now() + m_timing.modemAnswerWait;
    while (m_clock.now() < deadline) {
        std::uint8_t chunk[64];
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_clock.now());
        const TransferResult read = handle.bulkRead(endpoint, chunk, std::max(left, std::chrono::milliseconds(1)));
        if (read.status != UsbStatus::Ok)
            return false;
        answer.append(reinterpret_cast<const char *>(chunk), read.length);
        if (answer.find(kModemOk) != std::string::npos)
            return true;
        if (answer.find(kModemError) != std::string::npos)
            return false;
    }
    return false;
}

bool PhoneDevice::waitForP2k(ConnectReport &report)
{
    const auto deadline = m_clock.now() + m_timing.switchDeadline;
    while (m_clock.now() < deadline) {
        m_clock.sleep(m_timing.rescanInterval);
        const DeviceList list = m_bus.devices();
        const auto back = std::find_if(list.devices.begin(), list.devices.end(),
                                       [](const UsbDeviceRef &device) { return modeOf(device) == PhoneMode::P2k; });
        if (back == list.devices.end())
            continue;
        m_clock.sleep(m_timing.settleAfterSwitch);
        return claimP2k(*back, report);
    }
    report.problem = ConnectProblem::NoReturn;
    return false;
}

ConnectReport PhoneDevice::connect(bool waitForSwitch)
{
    if (m_handle) {
        m_report.problem = ConnectProblem::None;
        return m_report;
    }
    ConnectReport report;
    const auto found = find(report);
    if (found && found->mode == PhoneMode::P2k) {
        claimP2k(found->device, report);
    } else if (found) {
        const bool recentlySwitched = m_lastSwitch && m_clock.now() - *m_lastSwitch < m_timing.switchRetryAfter;
        const bool sent = recentlySwitched || sendSwitch(found->device, report);
        if (sent) {
            report.problem = ConnectProblem::Switching;
            if (waitForSwitch)
                waitForP2k(report);
        }
    }
    m_report = report;
    return report;
}

} // namespace quorvit::usbphone
