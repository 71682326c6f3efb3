// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScriptedBus.h"

#include "PhoneProbe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace quorvit::testing;
using namespace quorvit::usbphone;

namespace {

std::string joined(const ProbeReport &report)
{
    std::string all;
    for (const auto &line : report.lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST(PhoneProbe, SaysInPlainWordsWhyNoPhoneAnswers)
{
    struct Case {
        const char *name;
        std::function<void(ScriptedBus &, FakeP2kPhone &)> setUp;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"no USB",
         [](ScriptedBus &b, FakeP2kPhone &) { b.listStatus = UsbStatus::Unavailable; },
         {"No USB devices can be listed"}},
        {"no device", [](ScriptedBus &, FakeP2kPhone &) {}, {"No device", "\"modem\""}},
        {"no permission",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             auto d = p2kPhone(p);
             d->openStatus = UsbStatus::Access;
             b.plug(d);
         },
         {"no permission", std::string(kUdevRuleFile), std::string(kUdevRule)}},
        {"held by another program",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             auto d = p2kPhone(p);
             d->claimStatus = UsbStatus::Busy;
             b.plug(d);
         },
         {"Another program holds", "ID_MM_DEVICE_IGNORE"}},
        {"no return after the switch",
         [](ScriptedBus &b, FakeP2kPhone &) { b.plug(atPhone()); },
         {"in modem (AT) mode", "Sent AT+MODE=8", "no answer after the switch"}},
        {"silent phone",
         [](ScriptedBus &b, FakeP2kPhone &p) {
             p.neverAnswers = true;
             b.plug(p2kPhone(p));
         },
         {"Claimed interface 8", "does not answer P2K commands (time-out)"}},
    };
    for (const Case &c : cases) {
        ScriptedBus bus;
        FakeP2kPhone phone;
        FakeClock clock;
        c.setUp(bus, phone);
        const ProbeReport report = probePhone(bus, clock);
        EXPECT_FALSE(report.answered) << c.name;
        for (const std::string &words : c.says)
            EXPECT_NE(joined(report).find(words), std::string::npos) << c.name << ": " << words << "\n"
                                                                     << joined(report);
    }
}

TEST(PhoneProbe, TheShippedRuleFileHoldsTheRuleItAdvises)
{
    std::ifstream in(QUORVIT_SOURCE_DIR "/phone-usb/70-quorvit-motorola.rules");
    ASSERT_TRUE(in);
    std::string line, rules;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() != '#')
            rules += line + "\n";
    }
    EXPECT_EQ(rules, kUdevRule);
}
