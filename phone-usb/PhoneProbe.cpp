// SPDX-License-Identifier: GPL-2.0-or-later
#include "PhoneProbe.h"

#include "Framing.h"
#include "P2kConstants.h"
#include "PhoneDevice.h"
#include "Transport.h"

#include <cstdio>

namespace quorvit::usbphone {

namespace {

std::string hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string where(const UsbDeviceRef &device)
{
    return hex4(device.vendor) + ":" + hex4(device.product) + " (bus " + std::to_string(device.bus) + ", address " +
           std::to_string(device.address) + ")";
}

const KnownId *known(const UsbDeviceRef &device)
{
    for (const KnownId &id : kKnownIds) {
        if (id.vendor == device.vendor && id.product == device.product)
            return &id;
    }
    return nullptr;
}

std::string udevAdvice()
{
    return "Install this udev rule as " + std::string(kUdevRuleFile) +
           ", run \"sudo udevadm control --reload\" and plug the phone in again:\n" + std::string(kUdevRule);
}

void explain(const ConnectReport &report, std::vector<std::string> &lines)
{
    const std::string status = usbStatusName(report.usbStatus);
    switch (report.problem) {
    case ConnectProblem::None:
    case ConnectProblem::NoUsb:
    case ConnectProblem::NoPhone: break;
    case ConnectProblem::NoPermission:
        lines.push_back("The phone is there, but this user may not open it (no permission). " + udevAdvice());
        break;
    case ConnectProblem::InterfaceBusy:
        lines.push_back("Another program holds the phone's interface (ModemManager or another phone tool). Close "
                        "it; to keep ModemManager away for good, use the udev rule with ID_MM_DEVICE_IGNORE. " +
                        udevAdvice());
        break;
    case ConnectProblem::NoInterface:
        lines.push_back("The phone is in P2K mode but shows no \"" + std::string(kTestCommandInterface) +
                        "\" interface: this model may speak another protocol.");
        break;
    case ConnectProblem::ClaimFailed:
        lines.push_back("The phone's interface could not be claimed (" + status + ").");
        break;
    case ConnectProblem::SwitchFailed:
        lines.push_back("The phone is in modem (AT) mode and the switch command AT+MODE=8 could not be sent (" +
                        status + "). Check that the phone's USB setting is \"modem\", not \"memory card\".");
        break;
    case ConnectProblem::Switching:
    case ConnectProblem::NoReturn:
        lines.push_back("The phone was told to switch to P2K mode (AT+MODE=8) but did not come back within " +
                        std::to_string(kSwitchDeadline.count() / 1000) +
                        " s: no answer after the switch. Unplug it, plug it in again and retry.");
        break;
    }
}

} // namespace

ProbeReport probePhone(UsbBus &bus, Clock &clock)
{
    ProbeReport report;
    auto &lines = report.lines;
    const DeviceList list = bus.devices();
    if (list.status != UsbStatus::Ok) {
        lines.push_back("No USB devices can be listed on this machine (" + std::string(usbStatusName(list.status)) +
                        "): is /dev/bus/usb there?");
        return report;
    }
    bool anyPhone = false;
    for (const UsbDeviceRef &device : list.devices) {
        if (const KnownId *id = known(device)) {
            anyPhone = true;
            lines.push_back("Found " + where(device) + ": Motorola " + std::string(id->models) + " in " +
                            (id->mode == PhoneMode::P2k ? "P2K mode." : "modem (AT) mode."));
        } else if (device.vendor == kMotorolaVendor) {
            lines.push_back("Found " + where(device) + ": a Motorola device this driver does not know.");
        }
    }
    if (!anyPhone) {
        lines.push_back("No device: no Motorola C350/C650 on the USB bus. Connect the phone with its data cable and "
                        "set its USB mode to \"modem\" (not \"memory card\").");
        return report;
    }

    PhoneDevice device(bus, clock);
    const ConnectReport connected = device.connect(true);
    // Which step of the switch the modem answered.
    if (connected.modemInterface) {
        const std::string number = std::to_string(*connected.modemInterface);
        lines.push_back(connected.linesRaised ? "Raised DTR and RTS on the modem's interface " + number + "."
                                              : "The modem's interface " + number + " refused DTR and RTS.");
    }
    if (connected.switched) {
        lines.push_back(connected.echoOffAnswered ? "The modem answered ATE0 with OK."
                                                  : "The modem did not answer ATE0 within " +
                                                        std::to_string(kModemAnswerWait.count()) + " ms.");
        lines.push_back(std::string("Sent AT+MODE=8 to switch the phone to P2K mode.") +
                        (connected.switchAnswered ? " It answered OK." : " No answer to it."));
    }
    if (connected.problem != ConnectProblem::None) {
        explain(connected, lines);
        return report;
    }
    lines.push_back("Claimed interface " + std::to_string(device.interfaceNumber()) + " of " +
                    where(*connected.device) + ".");

    Transport transport(*device.port(), clock, device.interfaceNumber());
    const Exchange volumes = transport.exchange(kFileOpcode, volumesPayload());
    if (volumes.error != LinkError::None) {
        lines.push_back("The phone does not answer P2K commands (" + std::string(linkErrorName(volumes.error)) + ").");
        return report;
    }
    auto names = volumeNames(volumes.reply);
    lines.push_back("Volumes: " + (names.empty() ? std::string("none named") : [&] {
                        std::string all;
                        for (const auto &name : names)
                            all += (all.empty() ? "" : ", ") + name;
                        return all;
                    }()));
    if (names.empty())
        names.push_back(std::string(kDefaultVolume));
    for (const std::string &name : names) {
        const Exchange free = transport.exchange(kFileOpcode, freeSpacePayload(name));
        const auto bytes = free.error == LinkError::None ? freeBytes(free.reply) : std::nullopt;
        if (bytes)
            lines.push_back("Free on " + name + ": " + std::to_string(*bytes) + " bytes (" +
                            std::to_string(*bytes / 1024) + " KB).");
        else
            lines.push_back("Free on " + name + ": no answer (" + std::string(linkErrorName(free.error)) + ").");
    }
    report.answered = true;
    return report;
}

} // namespace quorvit::usbphone
