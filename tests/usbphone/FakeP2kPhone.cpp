// SPDX-License-Identifier: GPL-2.0-or-later
#include "FakeP2kPhone.h"

namespace quorvit::testing {

namespace {

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void put16(Bytes &out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

std::string text(const Bytes &raw, std::size_t from)
{
    return from < raw.size() ? std::string(raw.begin() + static_cast<std::ptrdiff_t>(from), raw.end()) : std::string();
}

std::string utf16Name(const Bytes &raw, std::size_t from)
{
    std::string name;
    for (std::size_t at = from; at + 1 < raw.size(); at += 2) {
        const unsigned c = static_cast<unsigned>(raw[at] << 8 | raw[at + 1]);
        if (c == 0)
            break;
        // The search's folder and pattern are split by U+FFFE.
        name += c == 0xFFFE ? '|' : static_cast<char>(c);
    }
    return name;
}

// "/a/|l_p0" -> "/a/l_p0"
std::string searchedPath(const Bytes &raw)
{
    std::string pattern = utf16Name(raw, 12);
    if (const auto bar = pattern.find('|'); bar != std::string::npos)
        pattern.erase(bar, 1);
    return pattern;
}

} // namespace

std::string FakeP2kPhone::Command::name() const
{
    if (opcode != 0x004A)
        return "opcode " + std::to_string(opcode);
    switch (sub) {
    case 0x00: return "open " + text(raw, 16) + " " + std::to_string(u32(raw, 12));
    case 0x02: return "write " + std::to_string(u32(raw, 12));
    case 0x04: return "close";
    case 0x05: return "delete " + text(raw, 12);
    case 0x07: return "search " + searchedPath(raw);
    case 0x0A: return "volumes";
    case 0x0B: return "free " + utf16Name(raw, 14);
    default: return "file command " + std::to_string(sub);
    }
}

const FakeP2kPhone::Fault *FakeP2kPhone::faultFor(const Command &command) const
{
    for (const Fault &fault : faults) {
        if (!command.name().starts_with(fault.on))
            continue;
        std::size_t seen = 1; // this one
        for (const Command &earlier : received)
            seen += earlier.name().starts_with(fault.on) ? 1 : 0;
        if (seen == fault.nth)
            return &fault;
    }
    return nullptr;
}

std::vector<std::string> FakeP2kPhone::commandNames() const
{
    std::vector<std::string> names;
    for (const Command &command : received)
        names.push_back(command.name());
    return names;
}

std::uint32_t FakeP2kPhone::usedBytes() const
{
    std::uint32_t used = 0;
    for (const auto &[name, bytes] : files)
        used += static_cast<std::uint32_t>(bytes.size());
    return used;
}

Bytes FakeP2kPhone::replyMessage(std::uint16_t id, std::uint8_t kind, const Bytes &data) const
{
    Bytes message;
    put16(message, (id & 0x0FFFu) | (dropReplyFlag ? 0u : 0x8000u));
    message.push_back(kind);
    message.push_back(0);
    put16(message, static_cast<unsigned>(data.size()));
    put16(message, 0);
    message.insert(message.end(), data.begin(), data.end());
    return message;
}

Bytes FakeP2kPhone::answerTo(const Command &c)
{
    const auto status = [&](bool ok) { return Bytes{static_cast<std::uint8_t>(ok ? 0 : 1)}; };
    if (c.opcode != 0x004A)
        return replyMessage(c.id, 0x50, {});
    if (const auto fail = failSub.find(c.sub); fail != failSub.end())
        return replyMessage(c.id, 0x80, {fail->second});
    switch (c.sub) {
    case 0x00: { // open: creates a missing file, keeps an existing one as it is
        const std::string path = text(c.raw, 16);
        files.try_emplace(path);
        m_open = path;
        m_position = 0;
        return replyMessage(c.id, 0x80, status(true));
    }
    case 0x02: { // write at the position, over what is there
        const std::uint32_t count = u32(c.raw, 12);
        if (!m_open || count > 1024 || c.raw.size() != 16 + count || usedBytes() + count > capacity)
            return replyMessage(c.id, 0x80, status(false));
        Bytes &file = files[*m_open];
        if (file.size() < m_position + count)
            file.resize(m_position + count);
        std::copy(c.raw.begin() + 16, c.raw.end(), file.begin() + static_cast<std::ptrdiff_t>(m_position));
        m_position += count;
        return replyMessage(c.id, 0x80, status(true));
    }
    case 0x04: {
        const bool wasOpen = m_open.has_value();
        m_open.reset();
        return replyMessage(c.id, 0x80, status(wasOpen));
    }
    case 0x05: return replyMessage(c.id, 0x80, status(files.erase(text(c.raw, 12)) == 1));
    case 0x07: { // search: how many files have the name ("*" for all of a folder)
        const std::string path = searchedPath(c.raw);
        std::size_t found = 0;
        for (const auto &[name, bytes] : files) {
            const bool all = path.ends_with("/*") && name.starts_with(path.substr(0, path.size() - 1));
            found += all || name == path ? 1 : 0;
        }
        Bytes data;
        put16(data, static_cast<unsigned>(found));
        return replyMessage(c.id, 0x80, data);
    }
    case 0x0A: {
        Bytes data;
        for (std::size_t i = 0; i < volumeList.size(); ++i) {
            if (i > 0)
                put16(data, 0xFFFE);
            for (const char ch : volumeList[i])
                put16(data, static_cast<unsigned char>(ch));
        }
        put16(data, 0);
        return replyMessage(c.id, 0x80, data);
    }
    case 0x0B: {
        const std::uint32_t free = capacity - usedBytes();
        Bytes data;
        put16(data, free >> 16);
        put16(data, free & 0xFFFF);
        return replyMessage(c.id, 0x80, data);
    }
    default: return replyMessage(c.id, 0x50, {});
    }
}

FakeP2kPhone::Answer FakeP2kPhone::control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                           std::uint16_t index, std::span<const std::uint8_t> out, std::size_t inLength)
{
    if (gone)
        return {Answer::Gone, {}};
    if (index != interfaceNumber)
        return {Answer::Stall, {}};

    if (requestType == 0x41 && request == 2) {
        const std::size_t number = received.size();
        if (goneAfter && number >= *goneAfter) {
            gone = true;
            return {Answer::Gone, {}};
        }
        if (stallCommand == number) {
            stallCommand.reset();
            return {Answer::Stall, {}};
        }
        if (timeoutCommand == number) {
            timeoutCommand.reset();
            return {Answer::Timeout, {}};
        }
        if (out.size() < 8 || out.size() != 8u + u16(out, 4))
            return {Answer::Stall, {}};
        Command command;
        command.raw.assign(out.begin(), out.end());
        command.id = u16(out, 0);
        command.opcode = u16(out, 2);
        command.sub = out.size() >= 12 ? u32(out, 8) : 0;
        const Fault *fault = faultFor(command);
        if (fault && fault->kind == Fault::Gone) {
            gone = true;
            return {Answer::Gone, {}};
        }
        received.push_back(command);
        if (neverAnswers)
            return {};
        if (staleReplyBefore == number)
            m_queue.push_back(replyMessage(static_cast<std::uint16_t>(command.id - 1), 0x80, {0}));
        if (fault && fault->kind == Fault::Full)
            capacity = usedBytes();
        Bytes reply =
            fault && fault->kind == Fault::Status ? replyMessage(command.id, 0x80, {fault->status}) : answerTo(command);
        if (wrongIdsOnly || (fault && fault->kind == Fault::WrongId))
            reply = replyMessage(static_cast<std::uint16_t>(command.id + 7), 0x80, {0});
        if (fault && fault->kind == Fault::Short)
            reply.pop_back();
        if (fault && fault->kind == Fault::SlowPoll)
            m_slowPollsLeft = fault->slowPolls;
        if (!fault || fault->kind != Fault::Silent)
            m_queue.push_back(reply);
        m_notReadyLeft = notReadyPolls;
        return {};
    }

    if (requestType == 0xC1 && request == 0) {
        ++polls;
        if (m_slowPollsLeft > 0) {
            --m_slowPollsLeft;
            return {Answer::Timeout, {}};
        }
        Answer answer;
        if (m_queue.empty() || m_notReadyLeft > 0) {
            if (m_notReadyLeft > 0)
                --m_notReadyLeft;
            answer.data = {0, 0};
        } else {
            const std::size_t shown = std::min<std::size_t>(m_queue.size(), 3);
            answer.data = {static_cast<std::uint8_t>(m_queue.size() > 3 ? 2 : 0), static_cast<std::uint8_t>(shown)};
            for (std::size_t i = 0; i < shown; ++i)
                put16(answer.data, static_cast<unsigned>(m_queue[i].size()));
        }
        if (answer.data.size() > inLength)
            answer.data.resize(inLength);
        return answer;
    }

    if (requestType == 0xC1 && request == 1) {
        const std::size_t taken = std::min<std::size_t>(value, m_queue.size());
        Bytes body;
        unsigned restBytes = 0;
        for (std::size_t i = taken; i < m_queue.size(); ++i)
            restBytes += static_cast<unsigned>(m_queue[i].size());
        body.push_back(static_cast<std::uint8_t>(taken));
        body.push_back(static_cast<std::uint8_t>(m_queue.size() - taken));
        put16(body, restBytes);
        for (std::size_t i = 0; i < taken; ++i) {
            put16(body, static_cast<unsigned>(m_queue[i].size()));
            body.insert(body.end(), m_queue[i].begin(), m_queue[i].end());
        }
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
        if (body.size() > inLength)
            body.resize(inLength);
        return {Answer::Ok, body};
    }
    return {Answer::Stall, {}};
}

} // namespace quorvit::testing
