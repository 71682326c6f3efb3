// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The seams under the driver, played by the fake phone: a clock that moves
// only when the driver sleeps, a control port, and a bus whose devices come
// and go as a script says.

#include "FakeP2kPhone.h"

#include "Clock.h"
#include "UsbBus.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvit::testing {

using namespace quorvit::usbphone;

class FakeClock : public Clock {
  public:
    std::chrono::steady_clock::time_point now() override { return m_now; }
    void sleep(std::chrono::milliseconds duration) override
    {
        m_now += duration;
        slept += duration;
    }
    std::chrono::milliseconds slept{0};

  private:
    std::chrono::steady_clock::time_point m_now{};
};

inline TransferResult toTransfer(const FakeP2kPhone::Answer &answer, const ControlSetup &setup,
                                 std::span<std::uint8_t> data)
{
    switch (answer.kind) {
    case FakeP2kPhone::Answer::Stall: return {UsbStatus::Stall, 0};
    case FakeP2kPhone::Answer::Timeout: return {UsbStatus::Timeout, 0};
    case FakeP2kPhone::Answer::Gone: return {UsbStatus::NoDevice, 0};
    case FakeP2kPhone::Answer::Ok: break;
    }
    if ((setup.requestType & 0x80) == 0)
        return {UsbStatus::Ok, data.size()};
    const std::size_t length = std::min(answer.data.size(), data.size());
    std::copy_n(answer.data.begin(), length, data.begin());
    return {UsbStatus::Ok, length};
}

// Endpoint 0 of the fake phone, with every setup kept.
// A time-out takes its time on the clock, when one is given.
class ScriptedPort : public ControlPort {
  public:
    explicit ScriptedPort(FakeP2kPhone &phone, Clock *clock = nullptr) : m_phone(phone), m_clock(clock) {}
    TransferResult control(const ControlSetup &setup, std::span<std::uint8_t> data,
                           std::chrono::milliseconds timeout) override
    {
        setups.push_back(setup);
        timeouts.push_back(timeout);
        const bool in = (setup.requestType & 0x80) != 0;
        const auto answer = m_phone.control(setup.requestType, setup.request, setup.value, setup.index,
                                            in ? std::span<const std::uint8_t>() : data, in ? data.size() : 0);
        if (answer.kind == FakeP2kPhone::Answer::Timeout && m_clock)
            m_clock->sleep(timeout);
        return toTransfer(answer, setup, data);
    }
    std::vector<ControlSetup> setups;
    std::vector<std::chrono::milliseconds> timeouts;

  private:
    FakeP2kPhone &m_phone;
    Clock *m_clock;
};

// One device on the scripted bus.
struct ScriptedDevice {
    UsbDeviceRef ref;
    std::vector<UsbInterfaceInfo> interfaces;
    FakeP2kPhone *phone = nullptr; // answers endpoint 0 in P2K mode
    UsbStatus openStatus = UsbStatus::Ok;
    UsbStatus claimStatus = UsbStatus::Ok;
    // Run when something is written by bulk transfer (the AT side).
    std::function<void(const std::string &)> onBulkWrite;
    // What the modem answers to a command written by bulk transfer; read back by bulk.
    std::map<std::string, std::string> modemAnswers{{"ATE0\r", "\r\nOK\r\n"}};
    std::string unread;
};

inline std::vector<UsbInterfaceInfo> p2kInterfaces(bool named = true)
{
    return {{0, 0x02, named ? "Motorola Communication Interface" : "", std::nullopt, std::nullopt},
            {1, 0x0A, named ? "Motorola Data Interface" : "", 0x02, std::nullopt},
            {8, 0xFF, named ? "Motorola Test Command" : "", std::nullopt, std::nullopt}};
}

inline std::vector<UsbInterfaceInfo> atInterfaces()
{
    return {{0, 0x02, "Motorola Communication Interface", std::nullopt, std::nullopt},
            {1, 0x0A, "Motorola Data Interface", 0x02, 0x82}};
}

class ScriptedBus : public UsbBus {
  public:
    DeviceList devices() override
    {
        ++lists;
        DeviceList list;
        list.status = listStatus;
        for (const auto &device : present)
            list.devices.push_back(device->ref);
        if (onList)
            onList(lists);
        return list;
    }

    OpenResult open(const UsbDeviceRef &ref) override
    {
        for (const auto &device : present) {
            if (device->ref.bus != ref.bus || device->ref.address != ref.address)
                continue;
            opened.push_back(ref.product);
            if (device->openStatus != UsbStatus::Ok)
                return {device->openStatus, nullptr};
            return {UsbStatus::Ok, std::make_unique<Handle>(*this, device)};
        }
        return {UsbStatus::NotFound, nullptr};
    }

    void plug(std::shared_ptr<ScriptedDevice> device) { present.push_back(std::move(device)); }
    void unplugAll() { present.clear(); }

    UsbStatus listStatus = UsbStatus::Ok;
    Clock *clock = nullptr; // where time-outs take their time
    std::vector<std::shared_ptr<ScriptedDevice>> present;
    std::function<void(int)> onList; // called with the number of lists so far
    int lists = 0;
    std::vector<std::uint16_t> opened;   // products, in order
    std::vector<std::string> claims;     // "4901:8"
    std::vector<std::string> releases;   // "4901:8"
    std::vector<std::string> bulkWrites; // "4902:2:AT+MODE=8\r"
    std::vector<ControlSetup> setups;

  private:
    class Handle : public UsbHandle {
      public:
        Handle(ScriptedBus &bus, std::shared_ptr<ScriptedDevice> device) : m_bus(bus), m_device(std::move(device)) {}

        TransferResult control(const ControlSetup &setup, std::span<std::uint8_t> data,
                               std::chrono::milliseconds timeout) override
        {
            m_bus.setups.push_back(setup);
            // The modem takes DTR and RTS on its communication interface.
            if (!m_device->phone && setup.requestType == 0x21 && setup.request == 0x22)
                return {UsbStatus::Ok, 0};
            if (!m_device->phone)
                return {UsbStatus::Stall, 0};
            const bool in = (setup.requestType & 0x80) != 0;
            const auto answer =
                m_device->phone->control(setup.requestType, setup.request, setup.value, setup.index,
                                         in ? std::span<const std::uint8_t>() : data, in ? data.size() : 0);
            if (answer.kind == FakeP2kPhone::Answer::Timeout && m_bus.clock)
                m_bus.clock->sleep(timeout);
            return toTransfer(answer, setup, data);
        }
        std::vector<UsbInterfaceInfo> interfaces() override { return m_device->interfaces; }
        UsbStatus claim(std::uint8_t number) override
        {
            m_bus.claims.push_back(tag(number));
            return m_device->claimStatus;
        }
        void release(std::uint8_t number) override { m_bus.releases.push_back(tag(number)); }
        TransferResult bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data,
                                 std::chrono::milliseconds) override
        {
            const std::string text(data.begin(), data.end());
            m_bus.bulkWrites.push_back(hex(m_device->ref.product) + ":" + std::to_string(endpoint) + ":" + text);
            if (const auto answer = m_device->modemAnswers.find(text); answer != m_device->modemAnswers.end())
                m_device->unread += answer->second;
            if (m_device->onBulkWrite)
                m_device->onBulkWrite(text);
            return {UsbStatus::Ok, data.size()};
        }
        TransferResult bulkRead(std::uint8_t, std::span<std::uint8_t> data, std::chrono::milliseconds) override
        {
            if (m_device->unread.empty())
                return {UsbStatus::Timeout, 0};
            const std::size_t length = std::min(data.size(), m_device->unread.size());
            std::copy_n(m_device->unread.begin(), length, data.begin());
            m_device->unread.erase(0, length);
            return {UsbStatus::Ok, length};
        }

      private:
        static std::string hex(std::uint16_t value)
        {
            char text[8];
            std::snprintf(text, sizeof text, "%04x", value);
            return text;
        }
        std::string tag(std::uint8_t number) const { return hex(m_device->ref.product) + ":" + std::to_string(number); }

        ScriptedBus &m_bus;
        std::shared_ptr<ScriptedDevice> m_device;
    };
};

inline std::shared_ptr<ScriptedDevice> p2kPhone(FakeP2kPhone &phone, std::uint8_t address = 5)
{
    auto device = std::make_shared<ScriptedDevice>();
    device->ref = {0x22B8, 0x4901, 1, address};
    device->interfaces = p2kInterfaces();
    device->phone = &phone;
    return device;
}

inline std::shared_ptr<ScriptedDevice> atPhone(std::uint16_t product = 0x4902, std::uint8_t address = 4)
{
    auto device = std::make_shared<ScriptedDevice>();
    device->ref = {0x22B8, product, 1, address};
    device->interfaces = atInterfaces();
    return device;
}

} // namespace quorvit::testing
