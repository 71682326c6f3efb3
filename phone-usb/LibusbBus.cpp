// SPDX-License-Identifier: GPL-2.0-or-later
#include "LibusbBus.h"

#include <libusb.h>

#include <limits>

namespace quorvit::usbphone {

namespace {

UsbStatus fromLibusb(int code)
{
    if (code >= 0)
        return UsbStatus::Ok;
    switch (code) {
    case LIBUSB_ERROR_TIMEOUT: return UsbStatus::Timeout;
    case LIBUSB_ERROR_PIPE: return UsbStatus::Stall;
    case LIBUSB_ERROR_NO_DEVICE: return UsbStatus::NoDevice;
    case LIBUSB_ERROR_BUSY: return UsbStatus::Busy;
    case LIBUSB_ERROR_ACCESS: return UsbStatus::Access;
    case LIBUSB_ERROR_NOT_FOUND: return UsbStatus::NotFound;
    default: return UsbStatus::Other;
    }
}

unsigned int milliseconds(std::chrono::milliseconds timeout)
{
    // 0 would mean "no time-out" to libusb.
    const auto count = timeout.count();
    if (count <= 0)
        return 1;
    if (count > std::numeric_limits<int>::max())
        return static_cast<unsigned int>(std::numeric_limits<int>::max());
    return static_cast<unsigned int>(count);
}

class LibusbHandle : public UsbHandle {
  public:
    explicit LibusbHandle(libusb_device_handle *handle) : m_handle(handle) {}
    ~LibusbHandle() override { libusb_close(m_handle); }
    LibusbHandle(const LibusbHandle &) = delete;
    LibusbHandle &operator=(const LibusbHandle &) = delete;

    TransferResult control(const ControlSetup &setup, std::span<std::uint8_t> data,
                           std::chrono::milliseconds timeout) override
    {
        const std::size_t length = std::min<std::size_t>(data.size(), std::numeric_limits<std::uint16_t>::max());
        const int done =
            libusb_control_transfer(m_handle, setup.requestType, setup.request, setup.value, setup.index, data.data(),
                                    static_cast<std::uint16_t>(length), milliseconds(timeout));
        if (done < 0)
            return {fromLibusb(done), 0};
        return {UsbStatus::Ok, static_cast<std::size_t>(done)};
    }

    std::vector<UsbInterfaceInfo> interfaces() override
    {
        std::vector<UsbInterfaceInfo> found;
        libusb_config_descriptor *config = nullptr;
        if (libusb_get_active_config_descriptor(libusb_get_device(m_handle), &config) != 0 || !config)
            return found;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface &interface = config->interface[i];
            if (interface.num_altsetting < 1)
                continue;
            const libusb_interface_descriptor &setting = interface.altsetting[0];
            UsbInterfaceInfo info;
            info.number = setting.bInterfaceNumber;
            info.interfaceClass = setting.bInterfaceClass;
            if (setting.iInterface != 0) {
                // A control transfer of its own, with libusb's one-second time-out.
                unsigned char text[256] = {};
                const int length = libusb_get_string_descriptor_ascii(m_handle, setting.iInterface, text, sizeof text);
                if (length > 0)
                    info.name.assign(reinterpret_cast<const char *>(text), static_cast<std::size_t>(length));
            }
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor &endpoint = setting.endpoint[e];
                const bool out = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT;
                const bool bulk = (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
                if (out && bulk && !info.bulkOut)
                    info.bulkOut = endpoint.bEndpointAddress;
                if (!out && bulk && !info.bulkIn)
                    info.bulkIn = endpoint.bEndpointAddress;
            }
            found.push_back(info);
        }
        libusb_free_config_descriptor(config);
        return found;
    }

    UsbStatus claim(std::uint8_t interfaceNumber) override
    {
        // cdc_acm holds the modem's interfaces; the test-command one has no driver.
        if (libusb_kernel_driver_active(m_handle, interfaceNumber) == 1) {
            const int detached = libusb_detach_kernel_driver(m_handle, interfaceNumber);
            if (detached != 0 && detached != LIBUSB_ERROR_NOT_FOUND)
                return fromLibusb(detached);
        }
        return fromLibusb(libusb_claim_interface(m_handle, interfaceNumber));
    }

    void release(std::uint8_t interfaceNumber) override { libusb_release_interface(m_handle, interfaceNumber); }

    TransferResult bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data,
                             std::chrono::milliseconds timeout) override
    {
        // libusb wants a writable buffer even for OUT.
        std::vector<unsigned char> copy(data.begin(), data.end());
        int sent = 0;
        const int rc = libusb_bulk_transfer(m_handle, endpoint, copy.data(), static_cast<int>(copy.size()), &sent,
                                            milliseconds(timeout));
        return {fromLibusb(rc), static_cast<std::size_t>(sent > 0 ? sent : 0)};
    }

    TransferResult bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data,
                            std::chrono::milliseconds timeout) override
    {
        int got = 0;
        const int rc = libusb_bulk_transfer(m_handle, endpoint, data.data(), static_cast<int>(data.size()), &got,
                                            milliseconds(timeout));
        return {fromLibusb(rc), static_cast<std::size_t>(got > 0 ? got : 0)};
    }

  private:
    libusb_device_handle *m_handle;
};

} // namespace

LibusbBus::~LibusbBus()
{
    if (m_context)
        libusb_exit(m_context);
}

bool LibusbBus::ready()
{
    if (m_context)
        return true;
    if (libusb_init(&m_context) != 0) {
        m_context = nullptr;
        return false;
    }
    return true;
}

DeviceList LibusbBus::devices()
{
    DeviceList list;
    if (!ready()) {
        list.status = UsbStatus::Unavailable;
        return list;
    }
    libusb_device **devices = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &devices);
    if (count < 0) {
        list.status = fromLibusb(static_cast<int>(count));
        return list;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0)
            continue;
        list.devices.push_back({descriptor.idVendor, descriptor.idProduct, libusb_get_bus_number(devices[i]),
                                libusb_get_device_address(devices[i])});
    }
    libusb_free_device_list(devices, 1);
    return list;
}

OpenResult LibusbBus::open(const UsbDeviceRef &wanted)
{
    OpenResult result;
    if (!ready()) {
        result.status = UsbStatus::Unavailable;
        return result;
    }
    libusb_device **devices = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &devices);
    if (count < 0) {
        result.status = fromLibusb(static_cast<int>(count));
        return result;
    }
    result.status = UsbStatus::NotFound;
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_bus_number(devices[i]) != wanted.bus || libusb_get_device_address(devices[i]) != wanted.address)
            continue;
        libusb_device_handle *handle = nullptr;
        const int rc = libusb_open(devices[i], &handle);
        result.status = fromLibusb(rc);
        if (rc == 0)
            result.handle = std::make_unique<LibusbHandle>(handle);
        break;
    }
    libusb_free_device_list(devices, 1);
    return result;
}

} // namespace quorvit::usbphone
