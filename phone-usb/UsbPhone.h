// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Clock.h"
#include "PhoneDevice.h"
#include "Transport.h"
#include "UsbBus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvit::usbphone {

struct Timing {
    TransportTiming transport;
    DeviceTiming device;
};

// What remove answers for a name the phone does not hold, as the virtual
// phone does.
inline constexpr std::int32_t kNoSuchFile = 2;
// What remove answers when the phone refused the delete and did not answer
// the search for the name: it may not hold the name at all.
inline constexpr std::int32_t kNotKnownIfThere = 4;

// The phone access library's seven calls over a P2K phone, with the same
// results as the virtual phone: 1 = connected, 0 = done, -1 = failed,
// kNoSuchFile = nothing to delete, kNotKnownIfThere = a refused delete of a
// name the phone may not hold. One current file, as the callers expect.
class UsbPhone {
  public:
    UsbPhone(UsbBus &bus, Clock &clock, Timing timing = {});

    // Connects, and waits for a phone that has to be switched out of AT mode.
    std::int32_t init();
    // Never waits for a switch: a phone in AT mode is told to switch, and a
    // later call finds it back.
    std::int32_t status();
    // Free bytes of the default volume; 0 when there is no phone.
    std::int32_t volumeInfo();
    std::int32_t create(const char *path, std::int32_t attributes);
    // Only the low 16 bits of count are used.
    std::int32_t write(const void *data, std::uint32_t count);
    std::int32_t close();
    std::int32_t remove(const char *path);

    // The volumes the phone names; empty without a phone.
    std::vector<std::string> volumes();
    const ConnectReport &lastReport() const { return m_device.lastReport(); }
    // The last command's failure, for diagnostics.
    LinkError lastError() const { return m_lastError; }
    std::optional<std::uint8_t> lastStatus() const { return m_lastStatus; }

  private:
    bool ensureConnected(bool waitForSwitch);
    std::optional<Reply> fileCommand(const Bytes &payload);
    bool fileCommandOk(const Bytes &payload);
    // Whether the phone holds the file; nothing when it cannot be asked.
    std::optional<bool> exists(const std::string &phonePath);
    // Closes what the phone may still hold open after an open or a close
    // whose answer was lost.
    void closeStrayFile();
    void dropConnection();

    PhoneDevice m_device;
    Clock &m_clock;
    Timing m_timing;
    std::unique_ptr<Transport> m_transport;
    bool m_fileOpen = false;
    // An open or close went out and its answer did not come back: the phone
    // may hold a file open, and takes no other open until it is closed.
    bool m_strayOpen = false;
    LinkError m_lastError = LinkError::None;
    std::optional<std::uint8_t> m_lastStatus;
};

} // namespace quorvit::usbphone
