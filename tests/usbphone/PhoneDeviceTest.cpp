// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScriptedBus.h"

#include "PhoneDevice.h"

#include <gtest/gtest.h>

using namespace quorvit::testing;
using namespace quorvit::usbphone;
using namespace std::chrono_literals;

namespace {

class PhoneDeviceTest : public ::testing::Test {
  protected:
    FakeP2kPhone phone;
    ScriptedBus bus;
    FakeClock clock;
    PhoneDevice device{bus, clock};

    // An AT-mode phone that leaves the bus when told to switch and comes back
    // in P2K mode after the given number of looks at the bus.
    void plugSwitchingPhone(int looksUntilBack)
    {
        auto at = atPhone();
        at->onBulkWrite = [this, looksUntilBack](const std::string &text) {
            if (text != "AT+MODE=8\r")
                return;
            bus.unplugAll();
            const int switchedAt = bus.lists;
            bus.onList = [this, switchedAt, looksUntilBack](int lists) {
                if (lists == switchedAt + looksUntilBack - 1 && bus.present.empty())
                    bus.plug(p2kPhone(phone));
            };
        };
        bus.plug(at);
    }
};

} // namespace

TEST_F(PhoneDeviceTest, ClaimsTheTestCommandInterfaceByName)
{
    auto named = p2kPhone(phone);
    // Its number differs from the usual 8: the name decides.
    named->interfaces = {{0, 0x02, "Motorola Communication Interface", std::nullopt, std::nullopt},
                         {5, 0xFF, "Motorola Test Command", std::nullopt, std::nullopt},
                         {8, 0xFF, "Something Else", std::nullopt, std::nullopt}};
    bus.plug(named);
    const ConnectReport report = device.connect(false);
    EXPECT_EQ(report.problem, ConnectProblem::None);
    EXPECT_EQ(report.interfaceNumber, 5);
    EXPECT_EQ(bus.claims, std::vector<std::string>{"4901:5"});
    EXPECT_TRUE(device.connected());
    device.disconnect();
    EXPECT_EQ(bus.releases, std::vector<std::string>{"4901:5"});
    EXPECT_FALSE(device.connected());
}

TEST_F(PhoneDeviceTest, FallsBackToInterfaceEightWithoutStrings)
{
    auto unnamed = p2kPhone(phone);
    unnamed->interfaces = p2kInterfaces(false);
    bus.plug(unnamed);
    EXPECT_EQ(device.connect(false).problem, ConnectProblem::None);
    EXPECT_EQ(device.interfaceNumber(), 8);
}

TEST_F(PhoneDeviceTest, SaysWhyNoPhoneCouldBeReached)
{
    struct Case {
        const char *name;
        std::function<void(ScriptedBus &, FakeP2kPhone &)> setUp;
        ConnectProblem problem;
    };
    const Case cases[] = {
        {"no USB", [](ScriptedBus &b, FakeP2kPhone &) { b.listStatus = UsbStatus::Unavailable; },
         ConnectProblem::NoUsb},
        {"empty bus", [](ScriptedBus &, FakeP2kPhone &) {}, ConnectProblem::NoPhone},
        {"other devices only",
         [](ScriptedBus &b, FakeP2kPhone &) {
             auto other = std::make_shared<ScriptedDevice>();
             other->ref = {0x22B8, 0x2D00, 1, 9}; // a Motorola id not in the table
             b.plug(other);
             auto mouse = std::make_shared<ScriptedDevice>();
             mouse->ref = {0x046D, 0xC077, 1, 3};
             b.plug(mouse);
         },
         ConnectProblem::NoPhone},
        {"no permission",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             auto d = p2kPhone(p);
             d->openStatus = UsbStatus::Access;
             b.plug(d);
         },
         ConnectProblem::NoPermission},
        {"interface held",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             auto d = p2kPhone(p);
             d->claimStatus = UsbStatus::Busy;
             b.plug(d);
         },
         ConnectProblem::InterfaceBusy},
        {"no test-command interface",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             auto d = p2kPhone(p);
             d->interfaces = atInterfaces();
             b.plug(d);
         },
         ConnectProblem::NoInterface},
        {"AT mode without a data interface",
         [](ScriptedBus &b, FakeP2kPhone &) {
             auto d = atPhone();
             d->interfaces = {{0, 0x02, "Motorola Communication Interface", std::nullopt, std::nullopt}};
             b.plug(d);
         },
         ConnectProblem::SwitchFailed},
    };
    for (const Case &c : cases) {
        ScriptedBus caseBus;
        FakeP2kPhone casePhone;
        c.setUp(caseBus, casePhone);
        PhoneDevice caseDevice(caseBus, clock);
        EXPECT_EQ(caseDevice.connect(true).problem, c.problem) << c.name;
        EXPECT_FALSE(caseDevice.connected()) << c.name;
        EXPECT_TRUE(caseBus.bulkWrites.empty()) << c.name;
    }
}

TEST_F(PhoneDeviceTest, SwitchesAnAtPhoneAndWaitsForItsReturn)
{
    plugSwitchingPhone(4);
    const ConnectReport report = device.connect(true);
    EXPECT_EQ(report.problem, ConnectProblem::None);
    EXPECT_TRUE(report.switched);
    // DTR and RTS on the modem's interface, echo off, then the switch.
    EXPECT_EQ(bus.claims, (std::vector<std::string>{"4902:0", "4902:1", "4901:8"}));
    ASSERT_FALSE(bus.setups.empty());
    EXPECT_EQ(bus.setups[0].requestType, 0x21);
    EXPECT_EQ(bus.setups[0].request, 0x22);
    EXPECT_EQ(bus.setups[0].value, 0x0003);
    EXPECT_EQ(bus.setups[0].index, 0);
    EXPECT_EQ(bus.bulkWrites, (std::vector<std::string>{"4902:2:ATE0\r", "4902:2:AT+MODE=8\r"}));
    EXPECT_EQ(bus.releases, (std::vector<std::string>{"4902:1", "4902:0"}));
    EXPECT_EQ(report.modemInterface, 0);
    EXPECT_TRUE(report.linesRaised);
    EXPECT_TRUE(report.echoOffAnswered);
    EXPECT_FALSE(report.switchAnswered) << "it left the bus without a word";
    // Four looks at the bus, then the pause before claiming.
    EXPECT_EQ(clock.slept, 4 * kRescanInterval + kSettleAfterSwitch);
}

TEST_F(PhoneDeviceTest, GivesUpWhenThePhoneDoesNotComeBack)
{
    plugSwitchingPhone(1000);
    EXPECT_EQ(device.connect(true).problem, ConnectProblem::NoReturn);
    EXPECT_GE(clock.slept, kSwitchDeadline);
    EXPECT_LE(clock.slept, kSwitchDeadline + kRescanInterval);
}

TEST_F(PhoneDeviceTest, WithoutWaitingTheSwitchIsSentOnceAndFoundLater)
{
    plugSwitchingPhone(2);
    EXPECT_EQ(device.connect(false).problem, ConnectProblem::Switching);
    EXPECT_EQ(clock.slept, 0ms);
    EXPECT_EQ(device.connect(false).problem, ConnectProblem::NoPhone); // gone from the bus meanwhile
    EXPECT_EQ(device.connect(false).problem, ConnectProblem::None);
    EXPECT_EQ(bus.bulkWrites.size(), 2u); // ATE0 and AT+MODE=8, once
}

TEST_F(PhoneDeviceTest, APhoneThatIgnoresTheSwitchIsAskedAgainOnlyLater)
{
    auto c350 = atPhone(0x3802); // a C350 that stays in AT mode, and says so
    c350->modemAnswers["AT+MODE=8\r"] = "\r\nOK\r\n";
    bus.plug(c350);
    const ConnectReport first = device.connect(false);
    EXPECT_EQ(first.problem, ConnectProblem::Switching);
    EXPECT_TRUE(first.switchAnswered);
    clock.sleep(kSwitchRetryAfter - 1ms);
    EXPECT_EQ(device.connect(false).problem, ConnectProblem::Switching);
    EXPECT_EQ(bus.bulkWrites.size(), 2u);
    clock.sleep(1ms);
    device.connect(false);
    EXPECT_EQ(bus.bulkWrites,
              (std::vector<std::string>{"3802:2:ATE0\r", "3802:2:AT+MODE=8\r", "3802:2:ATE0\r", "3802:2:AT+MODE=8\r"}));
}

TEST_F(PhoneDeviceTest, AModemThatDoesNotAnswerIsToldToSwitchAllTheSame)
{
    auto silent = atPhone();
    silent->modemAnswers.clear();
    bus.plug(silent);
    const ConnectReport report = device.connect(false);
    EXPECT_EQ(report.problem, ConnectProblem::Switching);
    EXPECT_FALSE(report.echoOffAnswered);
    EXPECT_EQ(bus.bulkWrites, (std::vector<std::string>{"4902:2:ATE0\r", "4902:2:AT+MODE=8\r"}));
}

TEST_F(PhoneDeviceTest, APhoneInP2kModeIsTakenBeforeOneInAtMode)
{
    bus.plug(atPhone());
    bus.plug(p2kPhone(phone));
    EXPECT_EQ(device.connect(true).problem, ConnectProblem::None);
    EXPECT_TRUE(bus.bulkWrites.empty());
    EXPECT_EQ(bus.opened, std::vector<std::uint16_t>{0x4901});
}
