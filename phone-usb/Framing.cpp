// SPDX-License-Identifier: GPL-2.0-or-later
#include "Framing.h"

#include <limits>

namespace quorvit::usbphone {

namespace {

void putU16(Bytes &out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putU32(Bytes &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

std::uint16_t getU16(ByteView bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

Bytes subCommand(FileOp op)
{
    Bytes out;
    putU32(out, static_cast<std::uint32_t>(op));
    return out;
}

void putPath(Bytes &out, std::string_view path)
{
    // Raw bytes without a NUL, as PC sends them.
    for (const char c : path)
        out.push_back(static_cast<std::uint8_t>(c));
}

void putUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<Bytes> encodeCommand(std::uint16_t id, std::uint16_t opcode, ByteView payload)
{
    if (payload.size() > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    Bytes out;
    out.reserve(kCommandHeaderSize + payload.size());
    putU16(out, static_cast<std::uint16_t>(id & kIdMask));
    putU16(out, opcode);
    putU16(out, static_cast<std::uint16_t>(payload.size()));
    putU16(out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes openPayload(std::string_view path, std::uint32_t attributes)
{
    Bytes out = subCommand(FileOp::Open);
    putU32(out, attributes);
    putPath(out, path);
    return out;
}

Bytes writePayload(ByteView chunk)
{
    Bytes out = subCommand(FileOp::Write);
    putU32(out, static_cast<std::uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

Bytes closePayload()
{
    return subCommand(FileOp::Close);
}

Bytes deletePayload(std::string_view path)
{
    Bytes out = subCommand(FileOp::Delete);
    putPath(out, path);
    return out;
}

Bytes volumesPayload()
{
    return subCommand(FileOp::Volumes);
}

Bytes freeSpacePayload(std::string_view volume)
{
    Bytes out = subCommand(FileOp::FreeSpace);
    putU16(out, 0);
    const Bytes name = utf16be(volume);
    out.insert(out.end(), name.begin(), name.end());
    putU16(out, 0);
    if (out.size() < kFreeSpacePayloadSize)
        out.resize(kFreeSpacePayloadSize, 0);
    return out;
}

std::vector<ByteView> chunks(ByteView data)
{
    std::vector<ByteView> pieces;
    for (std::size_t at = 0; at < data.size(); at += kMaxChunk)
        pieces.push_back(data.subspan(at, std::min(kMaxChunk, data.size() - at)));
    return pieces;
}

std::optional<std::string> phonePath(std::string_view path)
{
    std::string full;
    if (path.empty())
        return std::nullopt;
    if (path.front() == '/') {
        // "/x/name": a one-letter volume and something after it.
        const bool volume = path.size() > 3 && path[1] != '/' && path[2] == '/';
        if (!volume)
            return std::nullopt;
        full = path;
    } else {
        full = std::string(kDefaultVolume) + "/" + std::string(path);
    }
    if (full.size() > kMaxPathBytes || full.find('\0') != std::string::npos)
        return std::nullopt;
    return full;
}

std::optional<std::uint16_t> firstQueuedSize(ByteView poll)
{
    // Two bytes or fewer: nothing queued yet (PC, GM).
    if (poll.size() < 4 || poll[1] == 0)
        return std::nullopt;
    return getU16(poll, 2);
}

std::size_t readLength(std::uint16_t messageSize)
{
    return 4 + 2 * static_cast<std::size_t>(kMessagesPerRead) + messageSize;
}

std::optional<ByteView> firstMessage(ByteView read)
{
    if (read.size() < 6 || read[0] == 0)
        return std::nullopt;
    const std::size_t size = getU16(read, 4);
    if (read.size() < 6 + size)
        return std::nullopt;
    return read.subspan(6, size);
}

ReplyKind replyKind(std::uint8_t kindByte)
{
    switch (kindByte & 0xF0) {
    case 0x80: return ReplyKind::Data;
    case 0x60: return ReplyKind::Done;
    default: return ReplyKind::Refused;
    }
}

std::optional<Reply> decodeReply(ByteView message)
{
    if (message.size() < kReplyHeaderSize)
        return std::nullopt;
    const std::uint16_t id = getU16(message, 0);
    if ((id & kReplyFlag) == 0)
        return std::nullopt;
    const std::size_t length = getU16(message, 4);
    if (message.size() < kReplyHeaderSize + length)
        return std::nullopt;
    Reply reply;
    reply.id = static_cast<std::uint16_t>(id & kIdMask);
    reply.kindByte = message[2];
    reply.data.assign(message.begin() + kReplyHeaderSize,
                      message.begin() + static_cast<std::ptrdiff_t>(kReplyHeaderSize + length));
    return reply;
}

bool fileCommandSucceeded(const Reply &reply)
{
    switch (replyKind(reply.kindByte)) {
    case ReplyKind::Done: return true;
    case ReplyKind::Data: return !reply.data.empty() && reply.data[0] == 0;
    case ReplyKind::Refused: return false;
    }
    return false;
}

std::optional<std::uint8_t> fileStatus(const Reply &reply)
{
    if (fileCommandSucceeded(reply))
        return std::nullopt;
    if (replyKind(reply.kindByte) == ReplyKind::Data && !reply.data.empty())
        return reply.data[0];
    return reply.kindByte;
}

std::optional<Bytes> searchPayload(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 >= path.size())
        return std::nullopt;
    for (const char c : path) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Only ASCII has one sure UTF-16 form; a pattern sign would match more.
        if (byte < 0x20 || byte >= 0x80 || c == '*' || c == '?')
            return std::nullopt;
    }
    Bytes out = subCommand(FileOp::Search);
    const Bytes folder = utf16be(path.substr(0, slash + 1));
    const Bytes name = utf16be(path.substr(slash + 1));
    out.insert(out.end(), folder.begin(), folder.end());
    putU16(out, kVolumeSeparator);
    out.insert(out.end(), name.begin(), name.end());
    if (out.size() > kSearchPayloadSize)
        return std::nullopt;
    out.resize(kSearchPayloadSize, 0);
    return out;
}

std::optional<std::uint16_t> foundCount(const Reply &reply)
{
    if (replyKind(reply.kindByte) != ReplyKind::Data || reply.data.size() < 2)
        return std::nullopt;
    return getU16(reply.data, 0);
}

std::optional<std::uint32_t> freeBytes(const Reply &reply)
{
    if (replyKind(reply.kindByte) != ReplyKind::Data || reply.data.size() < 4)
        return std::nullopt;
    return (static_cast<std::uint32_t>(reply.data[0]) << 24) | (static_cast<std::uint32_t>(reply.data[1]) << 16) |
           (static_cast<std::uint32_t>(reply.data[2]) << 8) | reply.data[3];
}

std::vector<std::string> volumeNames(const Reply &reply)
{
    std::vector<std::string> names;
    if (replyKind(reply.kindByte) != ReplyKind::Data)
        return names;
    std::string name;
    const ByteView data(reply.data);
    for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
        const char16_t c = getU16(data, at);
        if (c == 0)
            break;
        if (c == kVolumeSeparator) {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            continue;
        }
        putUtf8(name, c);
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

Bytes utf16be(std::string_view ascii)
{
    Bytes out;
    for (const char c : ascii)
        putU16(out, static_cast<std::uint8_t>(c));
    return out;
}

} // namespace quorvit::usbphone
