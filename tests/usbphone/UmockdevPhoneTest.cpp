// SPDX-License-Identifier: GPL-2.0-or-later
// The built libp2kapi-usb.so, loaded as the programs load a phone library,
// talking through libusb to a fake phone on umockdev's emulated bus.

#include "UmockdevPhone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <dlfcn.h>
#include <memory>
#include <string>

using namespace quorvit::testing;
using namespace std::chrono_literals;

namespace {

// The seven calls of one fresh load of the driver.
class Driver {
  public:
    Driver()
    {
        m_handle = ::dlopen(QUORVIT_BIN_DIR "/libp2kapi-usb.so", RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw std::runtime_error(::dlerror());
        look(init, "P2K_Init");
        look(status, "P2K_GetStatus");
        look(volInfo, "File_VolInfo");
        look(create, "File_Create");
        look(write, "File_Write");
        look(close, "File_Close");
        look(remove, "File_Delete");
    }
    ~Driver() { ::dlclose(m_handle); }
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    std::int32_t (*init)(std::int32_t) = nullptr;
    std::int32_t (*status)() = nullptr;
    std::int32_t (*volInfo)(void *) = nullptr;
    std::int32_t (*create)(const char *, std::int32_t) = nullptr;
    std::int32_t (*write)(const void *, std::uint32_t) = nullptr;
    std::int32_t (*close)() = nullptr;
    std::int32_t (*remove)(const char *) = nullptr;

  private:
    template <typename F> void look(F &function, const char *name)
    {
        void *symbol = ::dlsym(m_handle, name);
        if (!symbol)
            throw std::runtime_error(name);
        function = reinterpret_cast<F>(symbol);
    }
    void *m_handle = nullptr;
};

Bytes content(std::size_t size, int seed)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
    return data;
}

class UmockdevDriver : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(bus.oddities().empty()) << bus.oddities().front(); }

    UmockdevPhone bus;
};

} // namespace

TEST_F(UmockdevDriver, WritesVolInfoAndDeletesASetThroughLibusb)
{
    bus.plugP2k();
    Driver driver;
    driver.init(0);
    ASSERT_EQ(driver.status(), 1);
    EXPECT_EQ(bus.claims(), std::vector<std::string>{"8"});

    // A C650 set: the index, no_rec and two pages, one of them over several chunks.
    const std::vector<std::pair<std::string, Bytes>> set = {{"/a/l_in", content(300, 1)},
                                                            {"/a/no_rec", content(1, 2)},
                                                            {"/a/l_p0", content(2100, 3)},
                                                            {"/a/l_p1", content(1024, 4)}};
    unsigned char volumeInfo[4] = {};
    EXPECT_EQ(driver.volInfo(volumeInfo), 1800000);
    for (const auto &[path, data] : set) {
        ASSERT_NE(driver.create(path.c_str(), 0), -1) << path;
        EXPECT_EQ(driver.write(data.data(), static_cast<std::uint32_t>(data.size())), 0) << path;
        EXPECT_EQ(driver.close(), 0) << path;
    }
    EXPECT_EQ(driver.volInfo(volumeInfo), 1800000 - 300 - 1 - 2100 - 1024);
    EXPECT_EQ(driver.remove("/a/l_p1"), 0);
    EXPECT_EQ(driver.remove("/a/l_p9"), 2) << "not there";

    const auto lock = bus.lock();
    const FakeP2kPhone &phone = bus.phone();
    for (const auto &[path, data] : set) {
        if (path != "/a/l_p1") {
            EXPECT_EQ(phone.files.at(path), data) << path;
        }
    }
    EXPECT_FALSE(phone.files.count("/a/l_p1"));
    EXPECT_EQ(phone.commandNames(),
              (std::vector<std::string>{
                  "free /a",          "delete /a/l_in",   "open /a/l_in 0", "write 300", "close",
                  "delete /a/no_rec", "open /a/no_rec 0", "write 1",        "close",     "delete /a/l_p0",
                  "open /a/l_p0 0",   "write 1024",       "write 1024",     "write 52",  "close",
                  "delete /a/l_p1",   "open /a/l_p1 0",   "write 1024",     "close",     "free /a",
                  "search /a/l_p1",   "delete /a/l_p1",   "search /a/l_p9"}));
    // Ids run from 1, one up per command, and the bytes are those of the frames.
    for (std::size_t i = 0; i < phone.received.size(); ++i)
        EXPECT_EQ(phone.received[i].id, i + 1);
    const Bytes open = {0x00, 0x03, 0x00, 0x4A, 0x00, 0x0F, 0x00, 0x00, 0,   0,   0,  0,
                        0,    0,    0,    0,    '/',  'a',  '/',  'l',  '_', 'i', 'n'};
    EXPECT_EQ(phone.received[2].raw, open);
    const Bytes &lastChunk = phone.received[13].raw;
    EXPECT_EQ(Bytes(lastChunk.begin(), lastChunk.begin() + 16),
              (Bytes{0x00, 0x0E, 0x00, 0x4A, 0x00, 0x3C, 0x00, 0x00, 0, 0, 0, 2, 0, 0, 0, 52}));
}

TEST_F(UmockdevDriver, NoPhoneIsNotConnectedAtOnce)
{
    Driver driver;
    const auto start = std::chrono::steady_clock::now();
    driver.init(0);
    EXPECT_EQ(driver.status(), 0);
    EXPECT_EQ(driver.create("/a/l_p0", 0), -1);
    EXPECT_EQ(driver.remove("/a/l_p0"), -1);
    unsigned char volumeInfo[4] = {};
    EXPECT_EQ(driver.volInfo(volumeInfo), 0);
    std::printf(
        "no phone: %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
}

TEST_F(UmockdevDriver, UnplugInTheMiddleOfAFile)
{
    bus.plugP2k();
    Driver driver;
    driver.init(0);
    ASSERT_EQ(driver.status(), 1);
    const Bytes data = content(3000, 5);
    ASSERT_EQ(driver.create("/a/l_p0", 0), 0);
    {
        const auto lock = bus.lock();
        bus.phone().goneAfter = bus.phone().received.size() + 1;
    }
    EXPECT_EQ(driver.write(data.data(), static_cast<std::uint32_t>(data.size())), -1);
    bus.unplug();
    EXPECT_EQ(driver.close(), -1);
    EXPECT_EQ(driver.status(), 0);
    EXPECT_EQ(driver.create("/a/l_p1", 0), -1);
    const auto lock = bus.lock();
    EXPECT_EQ(bus.phone().files.at("/a/l_p0").size(), 1024u);
}

TEST_F(UmockdevDriver, StalledAndSilentCommandsFailWithinTheirTimeOuts)
{
    bus.plugP2k();
    Driver driver;
    driver.init(0);
    ASSERT_EQ(driver.status(), 1);
    {
        const auto lock = bus.lock();
        bus.phone().stallCommand = bus.phone().received.size();
    }
    // The search is the command that fails; the phone then refuses the delete
    // of a name it lacks, which leaves the name not known (4), no failure.
    EXPECT_EQ(driver.remove("/a/l_p0"), 4);
    {
        const auto lock = bus.lock();
        bus.phone().timeoutCommand = bus.phone().received.size();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.remove("/a/l_p0"), 4);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 3s) << "one transfer time-out, not a hang";
    EXPECT_EQ(driver.status(), 1) << "still plugged in";
}

TEST_F(UmockdevDriver, SwitchesAPhoneInAtModeFirst)
{
    bus.plugAt();
    Driver driver;
    driver.init(0);
    // DTR and RTS raised on the modem's interface, echo off, then the switch.
    EXPECT_EQ(bus.lineStates(), std::vector<std::string>{"3 on 0"});
    EXPECT_EQ(bus.bulkWrites(), (std::vector<std::string>{"ATE0\r", "AT+MODE=8\r"}));
    EXPECT_TRUE(bus.waitForSwitch(5s));
    ASSERT_EQ(driver.status(), 1);
    EXPECT_EQ(bus.claims(), (std::vector<std::string>{"0", "1", "8"}));
    EXPECT_EQ(driver.remove("/a/l_p0"), 2);
    const auto lock = bus.lock();
    EXPECT_EQ(bus.phone().commandNames(), std::vector<std::string>{"search /a/l_p0"});
}
