// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A P2K phone as our reading of the public sources describes it, written
// apart from the driver's own framing so that a fault there is not mirrored
// here. It answers endpoint-0 requests and keeps its files in memory.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvit::testing {

using Bytes = std::vector<std::uint8_t>;

class FakeP2kPhone {
  public:
    // One command as it arrived.
    struct Command {
        std::uint16_t id = 0;
        std::uint16_t opcode = 0;
        std::uint32_t sub = 0; // the file sub-command
        Bytes raw;             // the whole frame
        // "open /a/l_p0 0", "write 1024", "close", "delete /a/l_p0", "search /a/l_p0", "volumes", "free /a"
        std::string name() const;
    };

    // What a transfer came to.
    struct Answer {
        enum Kind { Ok, Stall, Timeout, Gone } kind = Ok;
        Bytes data; // IN: the bytes for the host
    };

    // One control transfer. For OUT, out holds the data; for IN, inLength is
    // the most the host takes.
    Answer control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                   std::span<const std::uint8_t> out, std::size_t inLength);

    std::vector<std::string> commandNames() const;

    // The phone's state.
    std::map<std::string, Bytes> files;
    std::uint32_t capacity = 1800000;
    std::vector<std::string> volumeList{"/a", "/c"};
    std::uint16_t interfaceNumber = 8;
    std::vector<Command> received;
    std::size_t polls = 0;

    // A misbehaviour on request: it strikes the nth command whose name
    // starts with on ("write", "open /a/l_p1", "" for any).
    struct Fault {
        enum Kind {
            Gone,     // unplugged as this command would go out: it never arrives
            Silent,   // taken and carried out; its reply never comes
            Short,    // carried out; its reply comes cut short
            WrongId,  // carried out; its reply carries another command's id
            Status,   // refused with this status byte, nothing done
            Full,     // the disk is full from this command on
            SlowPoll, // carried out; the next slowPolls polls time out first
        } kind = Gone;
        std::string on;
        std::size_t nth = 1;
        std::uint8_t status = 1;
        std::size_t slowPolls = 0;

        Fault(Kind what, std::string command, std::size_t count = 1, std::uint8_t answer = 1, std::size_t held = 0)
            : kind(what), on(std::move(command)), nth(count), status(answer), slowPolls(held)
        {
        }
    };
    std::vector<Fault> faults;

    // Faults.
    std::size_t notReadyPolls = 0;                 // "nothing queued" answers before each reply
    bool neverAnswers = false;                     // commands are taken, no reply ever comes
    std::optional<std::size_t> stallCommand;       // the send of this command (0 = first) is stalled
    std::optional<std::size_t> timeoutCommand;     // the send of this command times out
    std::optional<std::size_t> staleReplyBefore;   // a reply to an earlier id comes first
    bool wrongIdsOnly = false;                     // every reply carries another id
    bool dropReplyFlag = false;                    // replies lack bit 15
    std::map<std::uint32_t, std::uint8_t> failSub; // sub-command -> status byte answered
    std::optional<std::size_t> goneAfter;          // after this many commands every transfer says gone
    bool gone = false;

  private:
    Bytes answerTo(const Command &command);
    Bytes replyMessage(std::uint16_t id, std::uint8_t kind, const Bytes &data) const;
    std::uint32_t usedBytes() const;

    const Fault *faultFor(const Command &command) const;

    std::vector<Bytes> m_queue;
    std::size_t m_notReadyLeft = 0;
    std::size_t m_slowPollsLeft = 0;
    std::optional<std::string> m_open;
    std::size_t m_position = 0;
};

} // namespace quorvit::testing
