// SPDX-License-Identifier: MIT
#pragma once

// The one boundary between the program and the operating system's HID layer.
// Production uses the hidraw implementation (hidapi and libudev); the tests
// and benchmarks use the in-memory FakeHidSystem.

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One HID device as the system lists it.
struct HidNodeInfo {
    // Stays the same for as long as the device stays attached, and differs
    // between any two attached devices (on Linux: the hidraw device's sysfs path).
    std::string identity;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    // The device node's path, for messages (on Linux: /dev/hidrawN).
    std::string node;
    // Where the device is plugged in, the same again when it is re-plugged
    // into the same socket (on Linux: udev's ID_PATH); empty when unknown.
    std::string portPath{};
};

// What became of one report write.
struct WriteResult {
    enum Status {
        Delivered,   // the system took the whole report
        NoDevice,    // no device selected, or no device object
        Gone,        // the device cannot be opened (it has gone)
        NoAccess,    // no read and write access to the device's node
        Failed,      // the write failed
    };
    Status status = NoDevice;
    int error = 0;        // with Failed: the system's error number (EIO for a short write)
    std::string node;     // the device node, when there was a device
    bool delivered() const { return status == Delivered; }
};

// A device node opened either with read and write access, or with none (it
// can then still be identified and asked for its strings, but not written).
class HidNode {
public:
    virtual ~HidNode() = default;

    // True when the node was opened with read and write access.
    virtual bool readWrite() const = 0;
    // The device's declared output report length in bytes, report ID byte
    // included; 0 when the device declares no output report or it cannot be read.
    virtual uint16_t outputReportByteLength() = 0;
    // One synchronous write of `length` bytes: 0 when the system took them
    // all, else the system's error number (EIO when it took only part).
    virtual int write(const uint8_t* data, size_t length) = 0;
    // The product string, at most 254 UTF-16 code units; empty when the
    // device has none or it cannot be read.
    virtual std::u16string productString() = 0;
};

class HidSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching for device changes. False when the HID layer is not
    // available; devicesChanged() is then never emitted.
    virtual bool start() = 0;
    // The HID devices present now that could be identified, in the system's order.
    virtual std::vector<HidNodeInfo> listPresent() = 0;
    // Opens the device with read and write access, else with none; null when
    // the device cannot be opened at all (for instance it has gone).
    virtual std::unique_ptr<HidNode> open(const HidNodeInfo& info) = 0;

signals:
    // The system announced a change of device nodes (not necessarily of HID ones).
    void devicesChanged();
};
