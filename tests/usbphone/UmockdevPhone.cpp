// SPDX-License-Identifier: GPL-2.0-or-later
#include "UmockdevPhone.h"

#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <sys/ioctl.h>
// sys/ioctl.h first: the usbfs header relies on it.
#include <linux/usbdevice_fs.h>
#include <stdexcept>
#include <thread>

namespace quorvit::testing {

namespace {

constexpr const char *kStrings[] = {
    nullptr, // 0: the language list
    "Motorola Inc.",
    "Motorola Phone (C650)",
    "Motorola Test Command",
    "Motorola Data Interface",
    "Motorola Communication Interface",
};

// Device descriptor: USB 1.1, 8-byte endpoint 0, Motorola, the product id.
Bytes deviceDescriptor(std::uint16_t product)
{
    return {0x12,
            0x01,
            0x10,
            0x01,
            0x00,
            0x00,
            0x00,
            0x08,
            0xB8,
            0x22,
            static_cast<std::uint8_t>(product & 0xFF),
            static_cast<std::uint8_t>(product >> 8),
            0x01,
            0x00,
            0x01,
            0x02,
            0x00,
            0x01};
}

// The CDC data interface 1 with its two bulk endpoints, named by string 4.
const Bytes kDataInterface = {0x09, 0x04, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x00, 0x04, 0x07, 0x05, 0x82,
                              0x02, 0x40, 0x00, 0x00, 0x07, 0x05, 0x02, 0x02, 0x40, 0x00, 0x00};

Bytes configuration(std::uint8_t interfaces, const Bytes &body)
{
    const std::size_t total = 9 + body.size();
    Bytes out = {0x09, 0x02, static_cast<std::uint8_t>(total), 0x00, interfaces, 0x01, 0x00, 0x80, 0x32};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// P2K mode: the data interface and the test-command interface 8 (class 0xFF, string 3).
Bytes p2kDescriptors()
{
    Bytes body = kDataInterface;
    const Bytes testCommand = {0x09, 0x04, 0x08, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x03};
    body.insert(body.end(), testCommand.begin(), testCommand.end());
    Bytes all = deviceDescriptor(0x4901);
    const Bytes config = configuration(2, body);
    all.insert(all.end(), config.begin(), config.end());
    return all;
}

// AT mode: the CDC communication interface 0 and the data interface.
Bytes atDescriptors()
{
    Bytes body = {0x09, 0x04, 0x00, 0x00, 0x01, 0x02, 0x02, 0x01, 0x05, 0x07, 0x05, 0x81, 0x03, 0x10, 0x00, 0x08};
    body.insert(body.end(), kDataInterface.begin(), kDataInterface.end());
    Bytes all = deviceDescriptor(0x4902);
    const Bytes config = configuration(2, body);
    all.insert(all.end(), config.begin(), config.end());
    return all;
}

std::string hex(const Bytes &bytes)
{
    std::string out;
    char pair[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

std::string description(const std::string &sysPath, std::uint8_t address, const Bytes &descriptors)
{
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03u", address);
    return "P: " + sysPath + "\nN: " + node + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/" + node +
           "\nE: BUSNUM=001\nE: DEVNUM=" + std::string(node + 12) +
           "\nA: busnum=1\\n\nA: devnum=" + std::to_string(address) +
           "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" + hex(descriptors) + "\n";
}

Bytes stringDescriptor(std::size_t index)
{
    if (index == 0)
        return {0x04, 0x03, 0x09, 0x04};
    Bytes out = {0, 0x03};
    for (const char *c = kStrings[index]; *c; ++c) {
        out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

std::string nodeName(std::uint8_t address)
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03u", address);
    return node;
}

} // namespace

UmockdevPhone::UmockdevPhone()
{
    m_testbed = umockdev_testbed_new();
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("not running under umockdev's preload library");
    m_handler = umockdev_ioctl_base_new();
    g_signal_connect_after(m_handler, "handle-ioctl", G_CALLBACK(&UmockdevPhone::handleIoctl), this);
}

UmockdevPhone::~UmockdevPhone()
{
    if (m_switcher.joinable())
        m_switcher.join();
    for (auto &[node, device] : m_devices) {
        for (Urb &urb : device.done)
            g_object_unref(urb.data);
        for (Urb &urb : device.pending)
            g_object_unref(urb.data);
    }
    g_object_unref(m_handler);
    g_object_unref(m_testbed);
}

void UmockdevPhone::add(const std::string &devnode, Device device, const std::string &text)
{
    {
        std::lock_guard guard(m_mutex);
        m_devices[devnode] = device;
    }
    // The handler first, so that the device answers from the moment it is listed.
    GError *error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_testbed, devnode.c_str(), m_handler, &error))
        throw std::runtime_error(error ? error->message : "attach_ioctl failed");
    if (!umockdev_testbed_add_from_string(m_testbed, text.c_str(), &error))
        throw std::runtime_error(error ? error->message : "add_from_string failed");
}

void UmockdevPhone::plugP2k(std::uint8_t address)
{
    const std::string sysPath = "/devices/usb1/1-" + std::to_string(address);
    add(nodeName(address), Device{sysPath, true, false, {}, {}, false, {}},
        description(sysPath, address, p2kDescriptors()));
}

void UmockdevPhone::plugAt(std::uint8_t address)
{
    const std::string sysPath = "/devices/usb1/1-" + std::to_string(address);
    add(nodeName(address), Device{sysPath, false, false, {}, {}, false, {}},
        description(sysPath, address, atDescriptors()));
}

void UmockdevPhone::unplug()
{
    std::vector<std::string> paths;
    {
        std::lock_guard guard(m_mutex);
        for (auto &[node, device] : m_devices) {
            if (!device.removed)
                paths.push_back(device.sysPath);
            device.gone = true;
            device.removed = true;
        }
        m_phone.gone = true;
    }
    for (const std::string &path : paths) {
        umockdev_testbed_uevent(m_testbed, ("/sys" + path).c_str(), "remove");
        umockdev_testbed_remove_device(m_testbed, ("/sys" + path).c_str());
    }
}

void UmockdevPhone::switchToP2k(std::string atNode)
{
    std::string atPath;
    {
        std::lock_guard guard(m_mutex);
        atPath = m_devices[atNode].sysPath;
    }
    // The phone takes a moment to leave the bus and comes back under another address.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    umockdev_testbed_uevent(m_testbed, ("/sys" + atPath).c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, ("/sys" + atPath).c_str());
    {
        std::lock_guard guard(m_mutex);
        m_devices[atNode].removed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    plugP2k(9);
    umockdev_testbed_uevent(m_testbed, "/sys/devices/usb1/1-9", "add");
    std::lock_guard guard(m_mutex);
    m_backInP2k = true;
    m_switched.notify_all();
}

bool UmockdevPhone::waitForSwitch(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_mutex);
    return m_switched.wait_for(guard, timeout, [this] { return m_backInP2k; });
}

std::vector<std::string> UmockdevPhone::claims() const
{
    std::lock_guard guard(m_mutex);
    return m_claims;
}

std::vector<std::string> UmockdevPhone::bulkWrites() const
{
    std::lock_guard guard(m_mutex);
    return m_bulkWrites;
}

std::vector<std::string> UmockdevPhone::lineStates() const
{
    std::lock_guard guard(m_mutex);
    return m_lineStates;
}

std::vector<std::string> UmockdevPhone::oddities() const
{
    std::lock_guard guard(m_mutex);
    return m_oddities;
}

int UmockdevPhone::handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    return static_cast<UmockdevPhone *>(self)->handle(client) ? TRUE : FALSE;
}

void UmockdevPhone::submit(UMockdevIoctlClient *client, Device &device)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto *urb = reinterpret_cast<usbdevfs_urb *>(urbData->data);
    UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            static_cast<gsize>(urb->buffer_length), nullptr);
    Urb done{urbData, 0, 0};
    bool answered = true;

    if (urb->type == USBDEVFS_URB_TYPE_BULK && !device.p2k && (urb->endpoint & 0x80) != 0) {
        // The modem's answers; none yet: the host waits until its time-out.
        const std::size_t n = std::min(device.modemOut.size(), static_cast<std::size_t>(urb->buffer_length));
        std::copy_n(device.modemOut.begin(), n, buffer->data);
        device.modemOut.erase(0, n);
        done.actualLength = static_cast<int>(n);
        answered = n > 0;
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && !device.p2k && (urb->endpoint & 0x80) == 0) {
        const std::string text(buffer->data, buffer->data + urb->buffer_length);
        m_bulkWrites.push_back(text);
        done.actualLength = urb->buffer_length;
        if (text == "ATE0\r")
            device.modemOut += "\r\nOK\r\n";
        if (text == "AT+MODE=8\r") {
            device.gone = true;
            for (auto &[node, other] : m_devices) {
                if (&other == &device) {
                    if (m_switcher.joinable())
                        m_switcher.detach();
                    m_switcher = std::thread(&UmockdevPhone::switchToP2k, this, node);
                }
            }
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
        const std::uint8_t *setup = buffer->data;
        const std::uint8_t type = setup[0], request = setup[1];
        const std::uint16_t value = static_cast<std::uint16_t>(setup[2] | setup[3] << 8);
        const std::uint16_t index = static_cast<std::uint16_t>(setup[4] | setup[5] << 8);
        const std::size_t length = static_cast<std::size_t>(setup[6] | setup[7] << 8);
        std::uint8_t *payload = buffer->data + 8;
        const std::size_t room = std::min<std::size_t>(length, static_cast<std::size_t>(urb->buffer_length) - 8);
        Bytes in;
        if (type == 0x80 && request == 6 && (value >> 8) == 3 && (value & 0xFF) < std::size(kStrings)) {
            in = stringDescriptor(value & 0xFF);
        } else if (device.p2k) {
            const auto answer = m_phone.control(type, request, value, index,
                                                std::span<const std::uint8_t>(payload, (type & 0x80) ? 0 : room),
                                                (type & 0x80) ? room : 0);
            switch (answer.kind) {
            case FakeP2kPhone::Answer::Ok: in = answer.data; break;
            case FakeP2kPhone::Answer::Stall: done.status = -EPIPE; break;
            case FakeP2kPhone::Answer::Timeout: answered = false; break;
            case FakeP2kPhone::Answer::Gone:
                // Pulled on request: from now on nothing answers.
                done.status = -ENODEV;
                device.gone = true;
                break;
            }
            if ((type & 0x80) == 0 && done.status == 0)
                done.actualLength = static_cast<int>(room);
        } else if (type == 0x21 && request == 0x22) {
            m_lineStates.push_back(std::to_string(value) + " on " + std::to_string(index));
        } else {
            m_oddities.push_back("control request to an AT-mode phone");
            done.status = -EPIPE;
        }
        if (type & 0x80) {
            const std::size_t n = std::min(in.size(), room);
            std::copy_n(in.begin(), n, payload);
            done.actualLength = static_cast<int>(n);
        }
    } else {
        m_oddities.push_back("URB of type " + std::to_string(urb->type) + " to endpoint " +
                             std::to_string(urb->endpoint));
        done.status = -EPIPE;
    }
    g_object_unref(buffer);
    (answered ? device.done : device.pending).push_back(done);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void UmockdevPhone::reap(UMockdevIoctlClient *client, Device &device)
{
    if (device.done.empty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    Urb done = device.done.front();
    device.done.pop_front();
    auto *urb = reinterpret_cast<usbdevfs_urb *>(done.data->data);
    urb->status = done.status;
    urb->actual_length = done.actualLength;
    UMockdevIoctlData *pointer =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void *), nullptr);
    umockdev_ioctl_data_set_ptr(pointer, 0, done.data);
    g_object_unref(pointer);
    g_object_unref(done.data);
    umockdev_ioctl_client_complete(client, 0, 0);
}

bool UmockdevPhone::handle(UMockdevIoctlClient *client)
{
    std::lock_guard guard(m_mutex);
    const auto found = m_devices.find(umockdev_ioctl_client_get_devnode(client));
    if (found == m_devices.end())
        return false;
    Device &device = found->second;
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (device.gone) {
        // As the kernel does: what was in flight still comes back, then nothing.
        if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            for (Urb &urb : device.pending)
                urb.status = -ENODEV;
            device.done.insert(device.done.end(), device.pending.begin(), device.pending.end());
            device.pending.clear();
            if (!device.done.empty()) {
                reap(client, device);
                return true;
            }
        }
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        *reinterpret_cast<std::uint32_t *>(caps->data) =
            USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE: {
        UMockdevIoctlData *number = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
        const unsigned int interface = *reinterpret_cast<unsigned int *>(number->data);
        g_object_unref(number);
        m_claims.push_back(std::to_string(interface));
        // Only interfaces the descriptors name can be claimed.
        const bool exists = interface == 1 || (device.p2k ? interface == 8 : interface == 0);
        umockdev_ioctl_client_complete(client, exists ? 0 : -1, exists ? 0 : EINVAL);
        return true;
    }
    case USBDEVFS_RELEASEINTERFACE: umockdev_ioctl_client_complete(client, 0, 0); return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver holds anything on the emulated bus.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;
    case USBDEVFS_SUBMITURB: submit(client, device); return true;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: reap(client, device); return true;
    case USBDEVFS_DISCARDURB: {
        // The argument is the URB's address in the client.
        const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void **>(arg->data));
        for (auto it = device.pending.begin(); it != device.pending.end(); ++it) {
            if (it->data->client_addr == address) {
                Urb discarded = *it;
                discarded.status = -ENOENT;
                device.pending.erase(it);
                device.done.push_back(discarded);
                umockdev_ioctl_client_complete(client, 0, 0);
                return true;
            }
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    }
    default: return false;
    }
}

} // namespace quorvit::testing
