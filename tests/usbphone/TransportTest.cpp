// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScriptedBus.h"

#include "Transport.h"

#include <gtest/gtest.h>

using namespace quorvit::testing;
using namespace quorvit::usbphone;

namespace {

class TransportTest : public ::testing::Test {
  protected:
    FakeP2kPhone phone;
    FakeClock clock;
    ScriptedPort port{phone, &clock};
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

TEST_F(TransportTest, AReplyToNoCommandSentFailsAtOnce)
{
    phone.wrongIdsOnly = true;
    EXPECT_EQ(close().error, LinkError::WrongId);
    EXPECT_EQ(clock.slept, std::chrono::milliseconds(0));
    // A late reply to the command given up is dropped before the next one's.
    phone.wrongIdsOnly = false;
    phone.staleReplyBefore = phone.received.size();
    EXPECT_EQ(close().error, LinkError::None);
}

TEST_F(TransportTest, ASlowPollIsAskedAgainWithinTheDeadline)
{
    using std::chrono::milliseconds;
    // Held for three transfer time-outs: the phone writes its flash.
    phone.faults = {{FakeP2kPhone::Fault::SlowPoll, "close", 1, 0, 3}};
    const Exchange slow = close();
    EXPECT_EQ(slow.error, LinkError::None);
    EXPECT_EQ(clock.slept, 3 * kTransferTimeout);

    // Held for longer than the deadline: no transfer outlives it.
    clock.slept = milliseconds(0);
    port.timeouts.clear();
    phone.faults = {{FakeP2kPhone::Fault::SlowPoll, "close", 2, 0, 100}};
    EXPECT_EQ(close().error, LinkError::Timeout);
    EXPECT_EQ(clock.slept, kReplyDeadline);
    milliseconds total{0};
    for (std::size_t i = 1; i < port.timeouts.size(); ++i) // after the send
        total += port.timeouts[i];
    EXPECT_EQ(total, kReplyDeadline);

    // An unplug while polling ends the command at once.
    clock.slept = milliseconds(0);
    struct GoneOnPoll : ControlPort {
        TransferResult control(const ControlSetup &setup, std::span<std::uint8_t>, std::chrono::milliseconds) override
        {
            return {setup.request == kRequestPoll ? UsbStatus::NoDevice : UsbStatus::Ok, 0};
        }
    } goneOnPoll;
    Transport unplugged(goneOnPoll, clock, 8);
    EXPECT_EQ(unplugged.exchange(kFileOpcode, closePayload()).error, LinkError::NoDevice);
    EXPECT_EQ(clock.slept, milliseconds(0));
}

TEST_F(TransportTest, AOneOffFaultFailsOnlyItsCommand)
{
    struct Case {
        FakeP2kPhone::Fault::Kind kind;
        LinkError error;
        std::chrono::milliseconds took;
    };
    const Case cases[] = {
        {FakeP2kPhone::Fault::WrongId, LinkError::WrongId, std::chrono::milliseconds(0)},
        {FakeP2kPhone::Fault::Short, LinkError::Malformed, std::chrono::milliseconds(0)},
        {FakeP2kPhone::Fault::Silent, LinkError::Timeout, kReplyDeadline},
    };
    for (const Case &c : cases) {
        FakeP2kPhone faulty;
        FakeClock time;
        ScriptedPort faultyPort(faulty, &time);
        Transport link(faultyPort, time, 8);
        faulty.faults = {{c.kind, "close", 1}};
        EXPECT_EQ(link.exchange(kFileOpcode, closePayload()).error, c.error) << c.kind;
        EXPECT_GE(time.slept, c.took) << c.kind;
        EXPECT_LT(time.slept, c.took + std::chrono::milliseconds(10)) << c.kind;
        EXPECT_EQ(link.exchange(kFileOpcode, closePayload()).error, LinkError::None) << c.kind;
    }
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
