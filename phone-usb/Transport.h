// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "Clock.h"
#include "ControlPort.h"
#include "Framing.h"
#include "P2kConstants.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvit::usbphone {

struct TransportTiming {
    std::chrono::milliseconds transferTimeout = kTransferTimeout;
    std::chrono::milliseconds replyDeadline = kReplyDeadline;
    std::chrono::milliseconds pollInterval = kPollInterval;
};

enum class LinkError {
    None,
    Timeout,   // a transfer timed out, or no reply came in time
    Stall,     // the phone refused a request on endpoint 0
    NoDevice,  // unplugged
    WrongId,   // a reply to no command that was sent
    Malformed, // a reply that does not parse
    TooLarge,  // the command does not fit a frame
    Io,        // anything else the USB stack reported
};

const char *linkErrorName(LinkError error);

struct Exchange {
    LinkError error = LinkError::None;
    Reply reply; // valid when error is None
};

// Commands and replies over endpoint 0, one command in flight: send, poll
// until a reply is queued, read it; all of it within the reply deadline.
class Transport {
  public:
    Transport(ControlPort &port, Clock &clock, std::uint16_t interfaceNumber, TransportTiming timing = {});

    Exchange exchange(std::uint16_t opcode, ByteView payload);

    // P2K has no ping; a poll asks nothing of the phone and fails once it is
    // gone.
    LinkError ping();

    // Set once a transfer has said the device is gone.
    bool unplugged() const { return m_unplugged; }

  private:
    LinkError transfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                       std::span<std::uint8_t> data, std::size_t &length,
                       std::optional<std::chrono::steady_clock::time_point> deadline);

    ControlPort &m_port;
    Clock &m_clock;
    std::uint16_t m_interface;
    TransportTiming m_timing;
    CommandIds m_ids;
    bool m_unplugged = false;
};

} // namespace quorvit::usbphone
