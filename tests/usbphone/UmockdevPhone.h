// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A Motorola phone on a bus that umockdev emulates: libusb lists it from the
// emulated sysfs, and every ioctl on its device node comes here, where the
// fake phone answers endpoint 0. The process must run with umockdev's
// preload library (LD_PRELOAD), which children inherit along with the bus.

#include "FakeP2kPhone.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace quorvit::testing {

class UmockdevPhone {
  public:
    UmockdevPhone();
    ~UmockdevPhone();
    UmockdevPhone(const UmockdevPhone &) = delete;
    UmockdevPhone &operator=(const UmockdevPhone &) = delete;

    // A phone in P2K mode (22b8:4901) at bus 1, the given address.
    void plugP2k(std::uint8_t address = 2);
    // A phone in AT mode (22b8:4902); on AT+MODE=8 it leaves the bus and a
    // phone in P2K mode comes in its place.
    void plugAt(std::uint8_t address = 3);
    // Every transfer then fails as with a pulled cable, and the device leaves
    // the bus.
    void unplug();

    // Whether an AT-mode phone has been switched and has come back.
    bool waitForSwitch(std::chrono::milliseconds timeout);

    // The fake phone, to set up and inspect between calls of the driver.
    FakeP2kPhone &phone() { return m_phone; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    std::vector<std::string> claims() const;     // "8", "1"
    std::vector<std::string> bulkWrites() const; // "ATE0\r", "AT+MODE=8\r"
    std::vector<std::string> lineStates() const; // "3 on 0": SET_CONTROL_LINE_STATE's value and interface
    // Requests the handler could not make sense of, for failure messages.
    std::vector<std::string> oddities() const;

  private:
    struct Urb {
        UMockdevIoctlData *data = nullptr; // the URB struct, resolved
        int status = 0;
        int actualLength = 0;
    };
    struct Device {
        std::string sysPath;
        bool p2k = false;
        bool gone = false;
        std::deque<Urb> done;
        std::deque<Urb> pending; // never answered: libusb discards them at its time-out
        bool removed = false;    // off the emulated bus
        std::string modemOut;    // what the modem has said and the host has not read
    };

    static int handleIoctl(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, void *self);
    bool handle(UMockdevIoctlClient *client);
    void reap(UMockdevIoctlClient *client, Device &device);
    void submit(UMockdevIoctlClient *client, Device &device);
    void add(const std::string &devnode, Device device, const std::string &description);
    void switchToP2k(std::string atNode);

    UMockdevTestbed *m_testbed = nullptr;
    UMockdevIoctlBase *m_handler = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_switched;
    bool m_backInP2k = false;
    FakeP2kPhone m_phone;
    std::map<std::string, Device> m_devices; // by device node
    std::vector<std::string> m_claims, m_bulkWrites, m_lineStates, m_oddities;
    std::thread m_switcher;
};

} // namespace quorvit::testing
