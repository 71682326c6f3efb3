// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScriptedBus.h"

#include "UsbPhone.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvit::testing;
using namespace quorvit::usbphone;

namespace {

class UsbPhoneTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bus.clock = &clock;
        bus.plug(p2kPhone(fake));
        phone.init();
    }

    Bytes pattern(std::size_t size)
    {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        return data;
    }

    // Create, write, close as the phone link does; the three results.
    std::vector<int> put(const char *path, const Bytes &data)
    {
        return {phone.create(path, 0), phone.write(data.data(), static_cast<std::uint32_t>(data.size())),
                phone.close()};
    }

    FakeP2kPhone fake;
    ScriptedBus bus;
    FakeClock clock;
    UsbPhone phone{bus, clock};
};

} // namespace

TEST_F(UsbPhoneTest, UploadsAFileInChunks)
{
    const Bytes data = pattern(2500);
    EXPECT_EQ(phone.status(), 1);
    EXPECT_EQ(put("/a/l_p0", data), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(fake.files["/a/l_p0"], data);
    EXPECT_EQ(fake.commandNames(), (std::vector<std::string>{"delete /a/l_p0", "open /a/l_p0 0", "write 1024",
                                                             "write 1024", "write 452", "close"}));
}

TEST_F(UsbPhoneTest, ANewFileReplacesALongerOne)
{
    // The fake's open keeps old content, as a phone might: delete comes first.
    fake.files["/a/l_in"] = pattern(3000);
    const Bytes shorter(10, 0x42);
    EXPECT_EQ(put("/a/l_in", shorter), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(fake.files["/a/l_in"], shorter);
}

TEST_F(UsbPhoneTest, BareNamesGoToTheDefaultVolume)
{
    EXPECT_EQ(put("lcd_in", Bytes{1}), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(fake.files.count("/a/lcd_in"));
    EXPECT_EQ(phone.remove("lcd_in"), 0);
    EXPECT_FALSE(fake.files.count("/a/lcd_in"));
}

TEST_F(UsbPhoneTest, DeleteSaysWhetherTheFileWasThere)
{
    fake.files["/a/no_rec"] = {1, 2};
    fake.files["/a/l_p0"] = {3};
    EXPECT_EQ(phone.remove("/a/no_rec"), 0);
    EXPECT_EQ(phone.remove("/a/no_rec"), kNoSuchFile);
    EXPECT_EQ(fake.commandNames(),
              (std::vector<std::string>{"search /a/no_rec", "delete /a/no_rec", "search /a/no_rec"}));
    // The search's bytes: the folder, U+FFFE and the name in UTF-16BE, padded.
    const Bytes &search = fake.received[2].raw;
    ASSERT_EQ(search.size(), 8u + kSearchPayloadSize);
    EXPECT_EQ(Bytes(search.begin() + 2, search.begin() + 34),
              (Bytes{0x00, 0x4A, 0x01, 0x00, 0x00, 0x00, 0, 0,   0, 7,   0, '/', 0, 'a', 0, '/',
                     0xFF, 0xFE, 0,    'n',  0,    'o',  0, '_', 0, 'r', 0, 'e', 0, 'c', 0, 0}));

    // A file there whose delete is refused is a failure, not a missing name.
    fake.faults = {{FakeP2kPhone::Fault::Status, "delete", 2, 0x0B}};
    EXPECT_EQ(phone.remove("/a/l_p0"), -1);
    EXPECT_EQ(phone.lastStatus(), 0x0B);
}

// A search that fails leaves the delete's own answer for that name, and the
// next name is searched for again. The phone refuses the delete of a missing
// name as it refuses any other (GM), so a refusal is then only "not known".
TEST_F(UsbPhoneTest, AFailedSearchCountsForItsNameOnly)
{
    using Fault = FakeP2kPhone::Fault;
    struct Case {
        const char *name;
        std::vector<Fault> faults;
        bool there;
        std::int32_t result;
        bool stays = false; // the file is still on the phone afterwards
    };
    const Case cases[] = {
        {"search refused, the file there", {{Fault::Status, "search", 1, 0x01}}, true, 0},
        {"search refused, no such file", {{Fault::Status, "search", 1, 0x01}}, false, kNotKnownIfThere},
        {"search unanswered, no such file", {{Fault::Silent, "search", 1}}, false, kNotKnownIfThere},
        {"search cut short, the file there", {{Fault::Short, "search", 1}}, true, 0},
        {"search refused, the file there and its delete refused",
         {{Fault::Status, "search", 1, 0x01}, {Fault::Status, "delete", 1, 0x0B}},
         true,
         kNotKnownIfThere,
         true},
        // Carried out, but the phone never said so.
        {"search refused, the delete unanswered",
         {{Fault::Status, "search", 1, 0x01}, {Fault::Silent, "delete", 1}},
         true,
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeP2kPhone other;
        ScriptedBus otherBus;
        otherBus.clock = &clock;
        otherBus.plug(p2kPhone(other));
        UsbPhone driver(otherBus, clock);
        driver.init();
        if (c.there)
            other.files["/a/l_p9"] = {1};
        other.files["/a/l_p7"] = {2};
        other.faults = c.faults;
        EXPECT_EQ(driver.remove("/a/l_p9"), c.result);
        EXPECT_EQ(other.files.count("/a/l_p9"), c.stays ? 1u : 0u);
        // The next names are searched for as before.
        EXPECT_EQ(driver.remove("/a/l_p8"), kNoSuchFile);
        EXPECT_EQ(driver.remove("/a/l_p7"), 0);
        EXPECT_EQ(other.commandNames(), (std::vector<std::string>{"search /a/l_p9", "delete /a/l_p9", "search /a/l_p8",
                                                                  "search /a/l_p7", "delete /a/l_p7"}));
    }
}

TEST_F(UsbPhoneTest, AnOpenOrCloseWithoutAnswerIsClosedBeforeTheNextCommand)
{
    for (const auto kind : {FakeP2kPhone::Fault::Silent, FakeP2kPhone::Fault::Short, FakeP2kPhone::Fault::WrongId}) {
        FakeP2kPhone quiet;
        ScriptedBus other;
        other.clock = &clock;
        other.plug(p2kPhone(quiet));
        UsbPhone driver(other, clock);
        driver.init();
        // The phone opened the file; its answer got lost.
        quiet.faults = {{kind, "open", 1}};
        EXPECT_EQ(driver.create("/a/l_p0", 0), -1) << kind;
        EXPECT_EQ(driver.remove("/a/l_p0"), 0) << kind;
        EXPECT_EQ(quiet.commandNames(), (std::vector<std::string>{"delete /a/l_p0", "open /a/l_p0 0", "close",
                                                                  "search /a/l_p0", "delete /a/l_p0"}))
            << kind;

        // A close whose answer got lost is not forgotten either.
        quiet.received.clear();
        quiet.faults = {{kind, "close", 1}};
        ASSERT_EQ(driver.create("/a/l_p1", 0), 0) << kind;
        EXPECT_EQ(driver.write("x", 1), 0) << kind;
        EXPECT_EQ(driver.close(), -1) << kind;
        ASSERT_EQ(driver.create("/a/l_p2", 0), 0) << kind;
        EXPECT_EQ(driver.close(), 0) << kind;
        EXPECT_EQ(quiet.commandNames(),
                  (std::vector<std::string>{"delete /a/l_p1", "open /a/l_p1 0", "write 1", "close", "close",
                                            "delete /a/l_p2", "open /a/l_p2 0", "close"}))
            << kind;
    }
}

TEST_F(UsbPhoneTest, ACloseThePhoneRefusesFails)
{
    fake.faults = {{FakeP2kPhone::Fault::Status, "close", 1, 0x0C}};
    ASSERT_EQ(phone.create("/a/l_p0", 0), 0);
    EXPECT_EQ(phone.write("x", 1), 0);
    EXPECT_EQ(phone.close(), -1);
    EXPECT_EQ(phone.lastStatus(), 0x0C);
}

TEST_F(UsbPhoneTest, BadArgumentsSendNothing)
{
    const Bytes data{1, 2, 3};
    EXPECT_EQ(phone.create(nullptr, 0), -1);
    EXPECT_EQ(phone.create("", 0), -1);
    EXPECT_EQ(phone.create("/a/", 0), -1);
    EXPECT_EQ(phone.remove(nullptr), -1);
    EXPECT_EQ(phone.write(data.data(), 3), -1) << "no file open";
    EXPECT_EQ(phone.close(), -1);
    EXPECT_TRUE(fake.received.empty());
}

TEST_F(UsbPhoneTest, WriteUsesOnlyTheLow16BitsOfTheCount)
{
    const Bytes data = pattern(8);
    ASSERT_EQ(phone.create("/a/x", 0), 0);
    EXPECT_EQ(phone.write(data.data(), 0x10005), 0);
    EXPECT_EQ(phone.write(nullptr, 0x10000), 0) << "nothing to write";
    phone.close();
    EXPECT_EQ(fake.files["/a/x"], Bytes(data.begin(), data.begin() + 5));
}

TEST_F(UsbPhoneTest, ACreateClosesTheFileBeforeIt)
{
    ASSERT_EQ(phone.create("/a/one", 0), 0);
    ASSERT_EQ(phone.create("/a/two", 0), 0);
    EXPECT_EQ(fake.commandNames(),
              (std::vector<std::string>{"delete /a/one", "open /a/one 0", "close", "delete /a/two", "open /a/two 0"}));
}

TEST_F(UsbPhoneTest, ErrorStatusesFailTheCall)
{
    fake.failSub[0x00] = 0x0B; // open refused
    EXPECT_EQ(phone.create("/a/l_p1", 0), -1);
    EXPECT_EQ(phone.lastStatus(), 0x0B);
    EXPECT_EQ(phone.write("x", 1), -1);
    fake.failSub.clear();
    fake.failSub[0x02] = 0x01; // write refused
    ASSERT_EQ(phone.create("/a/l_p1", 0), 0);
    EXPECT_EQ(phone.write("x", 1), -1);
    EXPECT_EQ(phone.status(), 1) << "a refusal is no unplug";
}

TEST_F(UsbPhoneTest, FreeSpaceOfTheDefaultVolume)
{
    fake.capacity = 100000;
    fake.files["/a/l_p0"] = Bytes(1000);
    EXPECT_EQ(phone.volumeInfo(), 99000);
    EXPECT_EQ(fake.commandNames().back(), "free /a");
    fake.capacity = 0xFFFFFFF0u;
    EXPECT_EQ(phone.volumeInfo(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(phone.volumes(), (std::vector<std::string>{"/a", "/c"}));
}

TEST_F(UsbPhoneTest, UnplugBetweenTwoChunks)
{
    const Bytes data = pattern(3000);
    ASSERT_EQ(phone.create("/a/l_p2", 0), 0);
    fake.goneAfter = fake.received.size() + 1; // the first chunk arrives, the second does not
    EXPECT_EQ(phone.write(data.data(), static_cast<std::uint32_t>(data.size())), -1);
    EXPECT_EQ(phone.lastError(), LinkError::NoDevice);
    bus.unplugAll();
    EXPECT_EQ(phone.close(), -1);
    EXPECT_EQ(phone.status(), 0);
    EXPECT_EQ(phone.volumeInfo(), 0);
    EXPECT_EQ(phone.create("/a/l_p3", 0), -1);
    EXPECT_EQ(fake.files["/a/l_p2"].size(), 1024u);
}

TEST_F(UsbPhoneTest, StatusFollowsPlugAndUnplug)
{
    EXPECT_EQ(phone.status(), 1);
    fake.gone = true; // unplugged while idle: the next ping notices
    bus.unplugAll();
    EXPECT_EQ(phone.status(), 0);
    EXPECT_EQ(phone.lastReport().problem, ConnectProblem::NoPhone);

    FakeP2kPhone again;
    bus.plug(p2kPhone(again, 7));
    EXPECT_EQ(phone.status(), 1);
    EXPECT_EQ(phone.remove("/a/l_p0"), kNoSuchFile);
    EXPECT_EQ(again.commandNames(), std::vector<std::string>{"search /a/l_p0"});
}

TEST_F(UsbPhoneTest, NoPhoneAnswersEverythingAtOnce)
{
    ScriptedBus empty;
    UsbPhone none(empty, clock);
    none.init();
    EXPECT_EQ(none.status(), 0);
    EXPECT_EQ(none.volumeInfo(), 0);
    EXPECT_EQ(none.create("/a/l_p0", 0), -1);
    EXPECT_EQ(none.remove("/a/l_p0"), -1);
    EXPECT_EQ(clock.slept, std::chrono::milliseconds(0));
}
