// SPDX-License-Identifier: GPL-2.0-or-later
#include "UsbPhone.h"

#include <limits>

namespace quorvit::usbphone {

UsbPhone::UsbPhone(UsbBus &bus, Clock &clock, Timing timing)
    : m_device(bus, clock, timing.device), m_clock(clock), m_timing(timing)
{
}

void UsbPhone::dropConnection()
{
    m_transport.reset();
    m_device.disconnect();
    m_fileOpen = false;
    m_strayOpen = false;
}

bool UsbPhone::ensureConnected(bool waitForSwitch)
{
    if (m_transport && m_transport->unplugged())
        dropConnection();
    if (m_transport)
        return true;
    if (m_device.connect(waitForSwitch).problem != ConnectProblem::None)
        return false;
    m_transport =
        std::make_unique<Transport>(*m_device.port(), m_clock, m_device.interfaceNumber(), m_timing.transport);
    return true;
}

std::optional<Reply> UsbPhone::fileCommand(const Bytes &payload)
{
    m_lastStatus.reset();
    if (!ensureConnected(false)) {
        m_lastError = LinkError::NoDevice;
        return std::nullopt;
    }
    if (m_strayOpen && payload != closePayload())
        closeStrayFile();
    Exchange exchange = m_transport->exchange(kFileOpcode, payload);
    m_lastError = exchange.error;
    if (m_transport->unplugged())
        dropConnection();
    if (exchange.error != LinkError::None)
        return std::nullopt;
    return exchange.reply;
}

void UsbPhone::closeStrayFile()
{
    m_strayOpen = false;
    Exchange exchange = m_transport->exchange(kFileOpcode, closePayload());
    // Any answer will do: either the file is closed now or none was open.
    if (exchange.error != LinkError::None && !m_transport->unplugged())
        m_strayOpen = true;
}

bool UsbPhone::fileCommandOk(const Bytes &payload)
{
    const auto reply = fileCommand(payload);
    if (!reply)
        return false;
    m_lastStatus = fileStatus(*reply);
    return fileCommandSucceeded(*reply);
}

std::int32_t UsbPhone::init()
{
    dropConnection();
    ensureConnected(true);
    return 0;
}

std::int32_t UsbPhone::status()
{
    if (m_transport && m_transport->ping() == LinkError::NoDevice)
        dropConnection();
    return ensureConnected(false) ? 1 : 0;
}

std::int32_t UsbPhone::volumeInfo()
{
    const auto reply = fileCommand(freeSpacePayload(kDefaultVolume));
    const auto bytes = reply ? freeBytes(*reply) : std::nullopt;
    if (!bytes)
        return 0;
    constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(*bytes, kMax));
}

std::int32_t UsbPhone::create(const char *path, std::int32_t attributes)
{
    // The phone keeps one open file (MP): the last one is closed first.
    if (m_fileOpen)
        close();
    if (!path)
        return -1;
    const auto full = phonePath(path);
    if (!full)
        return -1;
    if (kDeleteBeforeCreate)
        fileCommand(deletePayload(*full));
    const auto reply = fileCommand(openPayload(*full, static_cast<std::uint32_t>(attributes)));
    if (!reply) {
        // The phone may have opened it and its answer got lost.
        m_strayOpen = m_transport != nullptr;
        return -1;
    }
    m_lastStatus = fileStatus(*reply);
    if (!fileCommandSucceeded(*reply))
        return -1;
    m_fileOpen = true;
    return 0;
}

std::int32_t UsbPhone::write(const void *data, std::uint32_t count)
{
    const std::size_t length = count & 0xFFFFu;
    if (!m_fileOpen || (length > 0 && !data))
        return -1;
    const ByteView bytes(static_cast<const std::uint8_t *>(data), length);
    for (const ByteView chunk : chunks(bytes)) {
        if (!fileCommandOk(writePayload(chunk)))
            return -1;
    }
    return 0;
}

std::int32_t UsbPhone::close()
{
    if (!m_fileOpen && !m_strayOpen)
        return -1;
    const bool wasOpen = m_fileOpen;
    m_fileOpen = false;
    m_strayOpen = false;
    const auto reply = fileCommand(closePayload());
    if (!reply) {
        // Not known to be closed: closed again before the next command.
        m_strayOpen = m_transport != nullptr;
        return -1;
    }
    m_lastStatus = fileStatus(*reply);
    return wasOpen && fileCommandSucceeded(*reply) ? 0 : -1;
}

std::optional<bool> UsbPhone::exists(const std::string &phonePath)
{
    const auto payload = searchPayload(phonePath);
    if (!payload)
        return std::nullopt;
    const auto reply = fileCommand(*payload);
    const auto count = reply ? foundCount(*reply) : std::nullopt;
    if (!count)
        return std::nullopt;
    return *count > 0;
}

std::int32_t UsbPhone::remove(const char *path)
{
    if (!path)
        return -1;
    const auto full = phonePath(path);
    if (!full)
        return -1;
    // A missing file and a failed delete get the same error status (GM): the
    // phone is asked first whether it holds the name. A search that fails
    // counts for this name only; the next name is searched for again.
    const auto there = exists(*full);
    if (there == false)
        return kNoSuchFile;
    if (!there && m_transport == nullptr)
        return -1;
    const auto reply = fileCommand(deletePayload(*full));
    if (!reply)
        return -1;
    m_lastStatus = fileStatus(*reply);
    if (fileCommandSucceeded(*reply))
        return 0;
    // Without the search's answer a refusal may only mean that the name is not there.
    return there == true ? -1 : kNotKnownIfThere;
}

std::vector<std::string> UsbPhone::volumes()
{
    const auto reply = fileCommand(volumesPayload());
    return reply ? volumeNames(*reply) : std::vector<std::string>{};
}

} // namespace quorvit::usbphone
