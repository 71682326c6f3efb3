#include "ScriptedBus.h"

#include "Transport.h"

#include <gtest/gtest.h>

using namespace quorvit::testing;
using namespace quorvit::usbphone;

namespace {

class TransportTest : public ::testing::Test {
  protected:
    FakeP2kPhone phone;
    ScriptedPort port{phone};
    FakeClock clock;
    Transport transport{port, clock, 8};

    Exchange close() { return transport.exchange(kFileOpcode, closePayload()); }
};

} // namespace

TEST_F(TransportTest, SendsPollsAndReadsOnEndpointZero)
{
    phone.notReadyPolls = 2;
    const Exchange done = close();
    ASSERT_EQ(done.error, LinkError::None);
    EXPECT_EQ(done.reply.id, 1);
    EXPECT_EQ(done.reply.data, Bytes{1}) << "the fake refuses a close with no file open";

    ASSERT_EQ(phone.received.size(), 1u);
    EXPECT_EQ(phone.received[0].raw, (Bytes{0x00, 0x01, 0x00, 0x4A, 0x00, 0x04, 0x00, 0x00, 0, 0, 0, 4}));

    // send, three polls (two not ready), one read of the queued message
    ASSERT_EQ(port.setups.size(), 5u);
    const auto expect = [](const ControlSetup &s, int type, int request, int value) {
        EXPECT_EQ(s.requestType, type);
        EXPECT_EQ(s.request, request);
        EXPECT_EQ(s.value, value);
        EXPECT_EQ(s.index, 8);
    };
    expect(port.setups[0], 0x41, 2, 0);
    for (int i = 1; i <= 3; ++i)
        expect(port.setups[i], 0xC1, 0, 0);
    expect(port.setups[4], 0xC1, 1, 1);
    for (const auto timeout : port.timeouts)
        EXPECT_EQ(timeout, kTransferTimeout);
}

TEST_F(TransportTest, EachCommandGetsTheNextId)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(close().error, LinkError::None);
    ASSERT_EQ(phone.received.size(), 3u);
    EXPECT_EQ(phone.received[0].id, 1);
    EXPECT_EQ(phone.received[2].id, 3);
}

TEST_F(TransportTest, NoReplyTimesOutAtTheDeadline)
{
    phone.neverAnswers = true;
    EXPECT_EQ(close().error, LinkError::Timeout);
    EXPECT_GE(clock.slept, kReplyDeadline);
    EXPECT_LT(clock.slept, kReplyDeadline + std::chrono::milliseconds(10));
}

TEST_F(TransportTest, FailedTransfersEndTheExchange)
{
    struct Case {
        const char *name;
        std::function<void(FakeP2kPhone &)> fault;
        LinkError error;
        bool unplugged;
    };
    const Case cases[] = {
        {"stalled send", [](FakeP2kPhone &p) { p.stallCommand = 0; }, LinkError::Stall, false},
        {"timed-out send", [](FakeP2kPhone &p) { p.timeoutCommand = 0; }, LinkError::Timeout, false},
        {"gone", [](FakeP2kPhone &p) { p.goneAfter = 0; }, LinkError::NoDevice, true},
        {"reply without flag", [](FakeP2kPhone &p) { p.dropReplyFlag = true; }, LinkError::Malformed, false},
        {"wrong interface", [](FakeP2kPhone &p) { p.interfaceNumber = 6; }, LinkError::Stall, false},
    };
    for (const Case &c : cases) {
        FakeP2kPhone faulty;
        c.fault(faulty);
        ScriptedPort faultyPort(faulty);
        Transport link(faultyPort, clock, 8);
        EXPECT_EQ(link.exchange(kFileOpcode, closePayload()).error, c.error) << c.name;
        EXPECT_EQ(link.unplugged(), c.unplugged) << c.name;
    }
}

TEST_F(TransportTest, ALateReplyToAnEarlierCommandIsDropped)
{
    phone.staleReplyBefore = 0;
    const Exchange done = close();
    ASSERT_EQ(done.error, LinkError::None);
    EXPECT_EQ(done.reply.id, 1);
}

TEST_F(TransportTest, RepliesWithOtherIdsOnlyFailAtTheDeadline)
{
    phone.wrongIdsOnly = true;
    EXPECT_EQ(close().error, LinkError::WrongId);
    EXPECT_GE(clock.slept, kReplyDeadline);
}

TEST_F(TransportTest, PingIsAPollAndNoticesAnUnplug)
{
    EXPECT_EQ(transport.ping(), LinkError::None);
    EXPECT_TRUE(phone.received.empty());
    phone.gone = true;
    EXPECT_EQ(transport.ping(), LinkError::NoDevice);
    EXPECT_TRUE(transport.unplugged());
}

TEST_F(TransportTest, TooLargeCommandIsNotSent)
{
    EXPECT_EQ(transport.exchange(kFileOpcode, Bytes(0x10000)).error, LinkError::TooLarge);
    EXPECT_TRUE(port.setups.empty());
}
