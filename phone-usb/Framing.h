// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The bytes of P2K commands and replies, as pure functions. Multi-byte
// numbers are big-endian throughout.

#include "P2kConstants.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvit::usbphone {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Command ids: 12 bits, one up per command, the first one 1 (PC and GM count
// up before sending), 0 after 0xFFF.
class CommandIds {
  public:
    std::uint16_t next()
    {
        m_last = static_cast<std::uint16_t>((m_last + 1) & kIdMask);
        return m_last;
    }

  private:
    std::uint16_t m_last = 0;
};

// u16 id, u16 opcode, u16 payload length, u16 0, payload. Nothing when the
// payload does not fit the length field.
std::optional<Bytes> encodeCommand(std::uint16_t id, std::uint16_t opcode, ByteView payload);

// The payload of each file command: the u32 sub-command, then its arguments.
Bytes openPayload(std::string_view phonePath, std::uint32_t attributes);
Bytes writePayload(ByteView chunk);
Bytes closePayload();
Bytes deletePayload(std::string_view phonePath);
Bytes volumesPayload();
// 00 00, the volume's name in UTF-16BE ("/a"), 00 00, zeros up to the fixed size.
Bytes freeSpacePayload(std::string_view volume);

// The search for one file: its folder and name, U+FFFE between them, in
// UTF-16BE. Nothing for a path without a name or with bytes outside
// printable ASCII, whose UTF-16 form is not sure.
std::optional<Bytes> searchPayload(std::string_view phonePath);

// The pieces a write is sent in, none longer than kMaxChunk; none for no data.
std::vector<ByteView> chunks(ByteView data);

// The path the phone is given: a bare name goes to the default volume
// ("lcd_in" -> "/a/lcd_in"); "/x/..." is kept. Nothing for an empty or
// overlong path, a volume without a file ("/a", "/a/"), or a slash that names
// no volume ("/", "//a").
std::optional<std::string> phonePath(std::string_view path);

// A poll answer: u8 status, u8 number of queued messages, u16 size of each
// (EZ). The size of the first message, or nothing while none is queued.
std::optional<std::uint16_t> firstQueuedSize(ByteView poll);

// The read request's length for a message of that size (PC: 4 + 2 + size).
std::size_t readLength(std::uint16_t messageSize);

// A read answer: u8 messages, u8 still queued, u16 bytes still queued, then
// per message u16 size and the message (EZ). The first message, or nothing
// when the answer is cut short or holds none.
std::optional<ByteView> firstMessage(ByteView read);

// What the kind byte of a reply says, by its high nibble.
enum class ReplyKind {
    Data,    // 0x80: data follows (PC, GM)
    Done,    // 0x60: done, no data (PC, GM)
    Refused, // 0x50, 0x70 (GM) and anything else PC calls corrupted
};
ReplyKind replyKind(std::uint8_t kindByte);

struct Reply {
    std::uint16_t id = 0; // 12 bits, the reply flag removed
    std::uint8_t kindByte = 0;
    Bytes data;
};

// u16 id with bit 15 set, u8 kind, u8, u16 data length, u16, data (PC, GM).
// Nothing when the message is too short for its own length or lacks the flag.
std::optional<Reply> decodeReply(ByteView message);

// Open, write, close and delete: done without data, or data whose first byte,
// the phone's status, is 0 (GM).
bool fileCommandSucceeded(const Reply &reply);
// The phone's status byte when a file command failed, for reports.
std::optional<std::uint8_t> fileStatus(const Reply &reply);

// The u16 count of files found at the start of a search reply's data (PC).
std::optional<std::uint16_t> foundCount(const Reply &reply);

// The u32 free bytes at the start of the data (PC, GM).
std::optional<std::uint32_t> freeBytes(const Reply &reply);

// UTF-16BE names separated by U+FFFE, up to a NUL (PC, GM); names outside
// ASCII keep their characters as UTF-8.
std::vector<std::string> volumeNames(const Reply &reply);

// The UTF-16BE form of an ASCII volume name.
Bytes utf16be(std::string_view ascii);

} // namespace quorvit::usbphone
