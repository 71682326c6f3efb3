// SPDX-License-Identifier: GPL-2.0-or-later
#include "Framing.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvit::usbphone;

namespace {

Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (const int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes join(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Framing, CommandHeaderIsIdOpcodeLengthZero)
{
    EXPECT_EQ(encodeCommand(0x123, 0x004A, bytes({0, 0, 0, 4})),
              bytes({0x01, 0x23, 0x00, 0x4A, 0x00, 0x04, 0x00, 0x00, 0, 0, 0, 4}));
    EXPECT_EQ(encodeCommand(1, 0x0022, {}), bytes({0x00, 0x01, 0x00, 0x22, 0x00, 0x00, 0x00, 0x00}));
    const Bytes largest(0xFFFF, 0xAA);
    ASSERT_TRUE(encodeCommand(7, 0x4A, largest));
    EXPECT_EQ(encodeCommand(7, 0x4A, largest)->size(), 8u + 0xFFFF);
    EXPECT_FALSE(encodeCommand(7, 0x4A, Bytes(0x10000)));
}

TEST(Framing, IdsCountFromOneAndWrapAfter0xFFF)
{
    CommandIds ids;
    EXPECT_EQ(ids.next(), 1);
    EXPECT_EQ(ids.next(), 2);
    for (int i = 3; i < 0xFFF; ++i)
        ids.next();
    EXPECT_EQ(ids.next(), 0xFFF);
    EXPECT_EQ(ids.next(), 0);
    EXPECT_EQ(ids.next(), 1);
}

TEST(Framing, FileCommandPayloads)
{
    struct Case {
        const char *name;
        Bytes payload;
        Bytes expected;
    };
    const Case cases[] = {
        {"open", openPayload("/a/l_p0", 0), join(bytes({0, 0, 0, 0, 0, 0, 0, 0}), ascii("/a/l_p0"))},
        {"open with attributes", openPayload("/a/x", 0x10203040),
         join(bytes({0, 0, 0, 0, 0x10, 0x20, 0x30, 0x40}), ascii("/a/x"))},
        {"open keeps 8-bit bytes", openPayload("/a/\xE0\xFF", 0),
         bytes({0, 0, 0, 0, 0, 0, 0, 0, '/', 'a', '/', 0xE0, 0xFF})},
        {"write", writePayload(bytes({9, 8, 7})), bytes({0, 0, 0, 2, 0, 0, 0, 3, 9, 8, 7})},
        {"close", closePayload(), bytes({0, 0, 0, 4})},
        {"delete", deletePayload("/a/no_rec"), join(bytes({0, 0, 0, 5}), ascii("/a/no_rec"))},
        {"volumes", volumesPayload(), bytes({0, 0, 0, 0x0A})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.payload, c.expected) << c.name;
}

TEST(Framing, FreeSpaceAsksForTheVolumeInUtf16PaddedTo256)
{
    const Bytes payload = freeSpacePayload("/a");
    ASSERT_EQ(payload.size(), 256u);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 14), bytes({0, 0, 0, 0x0B, 0, 0, 0, '/', 0, 'a', 0, 0, 0, 0}));
    EXPECT_EQ(std::count(payload.begin() + 10, payload.end(), 0), 246);
}

TEST(Framing, WritesAreCutInto1024ByteChunks)
{
    struct Case {
        std::size_t size, pieces, last;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {1024, 1, 1024}, {1025, 2, 1}, {2048, 2, 1024}, {65535, 64, 1023}};
    for (const Case &c : cases) {
        Bytes data(c.size);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7);
        const auto pieces = chunks(data);
        ASSERT_EQ(pieces.size(), c.pieces) << c.size;
        Bytes joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), i + 1 == pieces.size() ? c.last : 1024u) << c.size;
            joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
        }
        EXPECT_EQ(joined, data) << c.size;
    }
}

TEST(Framing, PathsCarryTheVolume)
{
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"/a/l_p0", "/a/l_p0"},
        {"lcd_in", "/a/lcd_in"},
        {"no_rec", "/a/no_rec"},
        {"/c/mobile/x", "/c/mobile/x"},
        {"sub/name", "/a/sub/name"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"/a", std::nullopt},
        {"/a/", std::nullopt},
        {"//a", std::nullopt},
        {"/ab/x", std::nullopt},
        {std::string(252, 'x'), "/a/" + std::string(252, 'x')},
        {std::string(253, 'x'), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(phonePath(c.in), c.out) << '"' << c.in << '"';
}

TEST(Framing, PollTellsTheFirstQueuedSize)
{
    struct Case {
        const char *name;
        Bytes poll;
        std::optional<std::uint16_t> size;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"two bytes: not ready", bytes({0, 0}), std::nullopt},
        {"count 0", bytes({0, 0, 0, 9}), std::nullopt},
        {"one message", bytes({0, 1, 0x01, 0x0E}), 0x010E},
        {"three, more waiting", bytes({2, 3, 0, 9, 0, 20, 0, 30}), 9},
        {"cut short", bytes({0, 1, 0}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firstQueuedSize(c.poll), c.size) << c.name;
    EXPECT_EQ(readLength(9), 15u);
}

TEST(Framing, ReadAnswerHoldsTheMessage)
{
    const Bytes message = bytes({0x80, 0x05, 0x80, 0, 0, 1, 0, 0, 0});
    const Bytes answer = join(bytes({1, 0, 0, 0, 0, 9}), message);
    const auto first = firstMessage(answer);
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(first->begin(), first->end()), message);

    EXPECT_FALSE(firstMessage(bytes({1, 0, 0, 0, 0})));                // no size
    EXPECT_FALSE(firstMessage(bytes({0, 0, 0, 0, 0, 0})));             // no message
    EXPECT_FALSE(firstMessage(bytes({1, 0, 0, 0, 0, 9, 0x80, 0x05}))); // cut short
}

TEST(Framing, RepliesAreDecoded)
{
    const auto reply = decodeReply(bytes({0x8F, 0xFF, 0x80, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 0xFFF);
    EXPECT_EQ(reply->kindByte, 0x80);
    EXPECT_EQ(reply->data, bytes({0x00, 0x07}));

    EXPECT_FALSE(decodeReply(bytes({0x0F, 0xFF, 0x80, 0, 0, 0, 0, 0}))) << "no reply flag";
    EXPECT_FALSE(decodeReply(bytes({0x80, 0x01, 0x80, 0, 0, 3, 0, 0, 1, 2}))) << "shorter than its length";
    EXPECT_FALSE(decodeReply(bytes({0x80, 0x01, 0x60, 0, 0, 0, 0}))) << "short header";
}

TEST(Framing, ReplyStatuses)
{
    struct Case {
        const char *name;
        std::uint8_t kind;
        Bytes data;
        bool ok;
        std::optional<std::uint8_t> status;
    };
    const Case cases[] = {
        {"data, status 0", 0x80, bytes({0}), true, std::nullopt},
        {"data, status 0 and more", 0x80, bytes({0, 5, 5}), true, std::nullopt},
        {"data, status 0x0A", 0x80, bytes({0x0A}), false, 0x0A},
        {"data without status", 0x80, {}, false, 0x80},
        {"done", 0x60, {}, true, std::nullopt},
        {"done, low nibble set", 0x64, {}, true, std::nullopt},
        {"refused 0x50", 0x50, {}, false, 0x50},
        {"refused 0x70", 0x70, bytes({0}), false, 0x70},
        {"unknown 0x00", 0x00, bytes({0}), false, 0x00},
    };
    for (const Case &c : cases) {
        const Reply reply{1, c.kind, c.data};
        EXPECT_EQ(fileCommandSucceeded(reply), c.ok) << c.name;
        EXPECT_EQ(fileStatus(reply), c.status) << c.name;
    }
    EXPECT_EQ(replyKind(0x8F), ReplyKind::Data);
    EXPECT_EQ(replyKind(0x60), ReplyKind::Done);
    EXPECT_EQ(replyKind(0x50), ReplyKind::Refused);
}

TEST(Framing, FreeBytesAreBigEndian)
{
    EXPECT_EQ(freeBytes(Reply{1, 0x80, bytes({0x00, 0x1B, 0x77, 0x40})}), 1800000u);
    EXPECT_EQ(freeBytes(Reply{1, 0x80, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0})}), 0xFFFFFFFFu);
    EXPECT_FALSE(freeBytes(Reply{1, 0x80, bytes({0, 0, 1})}));
    EXPECT_FALSE(freeBytes(Reply{1, 0x50, bytes({0, 0, 0, 1})}));
}

// The search asks for one name: nothing that would match others, nothing
// whose UTF-16 form is not sure.
TEST(Framing, SearchAsksForOneNameInItsFolder)
{
    const auto search = searchPayload("/c/x");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->size(), kSearchPayloadSize);
    EXPECT_EQ(Bytes(search->begin(), search->begin() + 16),
              bytes({0, 0, 0, 7, 0, '/', 0, 'c', 0, '/', 0xFF, 0xFE, 0, 'x', 0, 0}));
    const std::vector<std::string> refused = {
        "/a/", "l_p0", "/a/l_p*", "/a/l_p?", "/a/\xF4\xE0\xE9\xEB", "/a/a\tb", "/a/" + std::string(130, 'x')};
    for (const std::string &path : refused)
        EXPECT_FALSE(searchPayload(path)) << path;
    EXPECT_EQ(foundCount(Reply{1, 0x80, bytes({0x01, 0x02, 0})}), 0x0102);
    EXPECT_FALSE(foundCount(Reply{1, 0x80, bytes({0})}));
    EXPECT_FALSE(foundCount(Reply{1, 0x50, bytes({0, 1})}));
}

TEST(Framing, VolumeNamesAreUtf16SeparatedByFffe)
{
    struct Case {
        const char *name;
        Bytes data;
        std::vector<std::string> volumes;
    };
    const Case cases[] = {
        {"one", bytes({0, '/', 0, 'a'}), {"/a"}},
        {"two, NUL end", bytes({0, '/', 0, 'a', 0xFF, 0xFE, 0, '/', 0, 'c', 0, 0, 0xAB, 0xCD}), {"/a", "/c"}},
        {"trailing separator", bytes({0, '/', 0, 'a', 0xFF, 0xFE}), {"/a"}},
        {"odd byte ignored", bytes({0, '/', 0, 'b', 0}), {"/b"}},
        {"outside ASCII", bytes({0, '/', 0x04, 0x30}), {"/\xD0\xB0"}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(volumeNames(Reply{1, 0x80, c.data}), c.volumes) << c.name;
    EXPECT_EQ(utf16be("/a"), bytes({0, '/', 0, 'a'}));
}
