// SPDX-License-Identifier: GPL-2.0-or-later
#include "Transport.h"

#include <algorithm>

namespace quorvit::usbphone {

namespace {

LinkError fromUsb(UsbStatus status)
{
    switch (status) {
    case UsbStatus::Ok: return LinkError::None;
    case UsbStatus::Timeout: return LinkError::Timeout;
    case UsbStatus::Stall: return LinkError::Stall;
    case UsbStatus::NoDevice: return LinkError::NoDevice;
    default: return LinkError::Io;
    }
}

} // namespace

const char *linkErrorName(LinkError error)
{
    switch (error) {
    case LinkError::None: return "none";
    case LinkError::Timeout: return "time-out";
    case LinkError::Stall: return "stall";
    case LinkError::NoDevice: return "no device";
    case LinkError::WrongId: return "wrong id";
    case LinkError::Malformed: return "malformed reply";
    case LinkError::TooLarge: return "command too large";
    case LinkError::Io: return "input/output error";
    }
    return "?";
}

Transport::Transport(ControlPort &port, Clock &clock, std::uint16_t interfaceNumber, TransportTiming timing)
    : m_port(port), m_clock(clock), m_interface(interfaceNumber), m_timing(timing)
{
}

LinkError Transport::transfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::span<std::uint8_t> data, std::size_t &length,
                              std::optional<std::chrono::steady_clock::time_point> deadline)
{
    auto timeout = m_timing.transferTimeout;
    if (deadline) {
        // No transfer outlives the command's deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - m_clock.now());
        timeout = std::clamp(left, std::chrono::milliseconds(1), timeout);
    }
    const TransferResult result = m_port.control({requestType, request, value, m_interface}, data, timeout);
    if (result.status == UsbStatus::NoDevice)
        m_unplugged = true;
    length = result.length;
    return fromUsb(result.status);
}

LinkError Transport::ping()
{
    std::uint8_t poll[kPollLength] = {};
    std::size_t length = 0;
    return transfer(kRequestTypeIn, kRequestPoll, 0, poll, length, std::nullopt);
}

Exchange Transport::exchange(std::uint16_t opcode, ByteView payload)
{
    Exchange result;
    const std::uint16_t id = m_ids.next();
    auto frame = encodeCommand(id, opcode, payload);
    if (!frame) {
        result.error = LinkError::TooLarge;
        return result;
    }
    const auto deadline = m_clock.now() + m_timing.replyDeadline;
    std::size_t length = 0;
    result.error = transfer(kRequestTypeOut, kRequestCommand, 0, *frame, length, deadline);
    if (result.error != LinkError::None)
        return result;

    while (true) {
        std::uint8_t poll[kPollLength] = {};
        result.error = transfer(kRequestTypeIn, kRequestPoll, 0, poll, length, deadline);
        // A phone writing its flash may hold a poll past one transfer's
        // time-out: asked again until the command's deadline. An unplug or
        // a refusal ends the command at once.
        if (result.error == LinkError::Timeout && m_clock.now() < deadline)
            continue;
        if (result.error != LinkError::None)
            return result;
        const auto size = firstQueuedSize(ByteView(poll, length));
        if (!size) {
            if (m_clock.now() >= deadline) {
                result.error = LinkError::Timeout;
                return result;
            }
            m_clock.sleep(m_timing.pollInterval);
            continue;
        }

        Bytes answer(readLength(*size));
        result.error = transfer(kRequestTypeIn, kRequestRead, kMessagesPerRead, answer, length, deadline);
        if (result.error != LinkError::None)
            return result;
        const auto message = firstMessage(ByteView(answer.data(), length));
        const auto reply = message ? decodeReply(*message) : std::nullopt;
        if (!reply) {
            result.error = LinkError::Malformed;
            return result;
        }
        if (reply->id == id) {
            result.reply = *reply;
            return result;
        }
        // A reply to a command given up a little earlier came late: it is
        // dropped, so that one slow answer does not put every later reply
        // one behind. Any other id is no answer to anything sent.
        const auto behind = static_cast<std::uint16_t>((id - reply->id) & kIdMask);
        if (behind == 0 || behind > kLateReplyWindow) {
            result.error = LinkError::WrongId;
            return result;
        }
        if (m_clock.now() >= deadline) {
            result.error = LinkError::Timeout;
            return result;
        }
    }
}

} // namespace quorvit::usbphone
