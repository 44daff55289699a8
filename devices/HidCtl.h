// SPDX-License-Identifier: MIT
#pragma once

// The HID device controller: keeps the list of attached HID devices up to
// date on every device-node change the system announces, hands out device
// objects to be claimed and takes them back. One per program.

#include "devices/HidSystem.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HidCtl;

// One attached HID device as the controller lists it.
class HidDevice {
public:
    // Read when the device was listed; they do not change afterwards.
    uint16_t vendorId() const { return m_info.vendorId; }
    uint16_t productId() const { return m_info.productId; }
    // How the system listed the device: its node and port path among others.
    const HidNodeInfo& info() const { return m_info; }
    // At most 254 UTF-16 code units, empty when the device has none. Asks the
    // device only while it is plugged in and claimed or being enumerated; a
    // non-empty answer is kept and returned from then on.
    std::u16string productString();
    // The device node's path, for messages.
    const std::string& node() const { return m_info.node; }
    // The declared output report length, report ID byte included; asked once
    // per object with access, 0 when the device cannot tell.
    uint16_t outputReportByteLength();
    // One synchronous write of `length` bytes. Opens the device on first use
    // and keeps it open; never opens an unplugged one. A device kept open
    // without access is opened again at each write, so access granted while
    // the program runs is used from the next write on.
    WriteResult writeReport(const uint8_t* data, size_t length);
    // True when the last opening obtained read and write access.
    bool hasReadWriteAccess() const { return m_readWrite; }

private:
    friend class HidCtl;
    HidDevice(HidSystem& system, HidNodeInfo info, bool readWrite)
        : m_system(system), m_info(std::move(info)), m_readWrite(readWrite) {}

    // The open node, or one opened for this call only (in `temporary`); null
    // when the device cannot be opened.
    HidNode* node(std::unique_ptr<HidNode>& temporary);
    // The node kept open for writing: the kept one when it has access, else
    // one opened now and kept; null when the device cannot be opened.
    HidNode* writableNode();

    HidSystem& m_system;
    HidNodeInfo m_info;
    bool m_readWrite;
    std::unique_ptr<HidNode> m_node;
    std::u16string m_product;
    std::optional<uint16_t> m_outputLength;
    bool m_claimed = false;
    bool m_plugged = true;
    bool m_enumerating = false;
};

class HidCtl : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when a controller exists already. When the
    // system's HID layer starts, the first pass is queued to run once the
    // event loop runs; otherwise no pass ever runs.
    explicit HidCtl(HidSystem& system, QObject* parent = nullptr);
    // Frees every device object, claimed ones included.
    ~HidCtl() override;

    // Calls `onEnumerate` for every plugged-in device with its position in
    // the list, first to last, until it returns false; returns the number of
    // devices handed out.
    int enumerate(const std::function<bool(HidDevice& device, int idx)>& onEnumerate);
    // The device at `idx`, now the caller's until given back; null when `idx`
    // is outside the list or the device there is claimed already.
    HidDevice* claim(int idx);
    // Gives a claimed device back; the object no longer exists afterwards. A
    // device still plugged in gets a fresh object at the same place, one that
    // has gone (or cannot be made again) leaves the list. Null does nothing.
    void giveBack(HidDevice* device);

signals:
    // The set of attached HID devices changed.
    void deviceChange();
    // A device's background read could not be started (no such reads are made).
    void deviceDataError(HidDevice* device, uint32_t error);

private:
    // Compares the present devices with the list and raises deviceChange when
    // one left or was appended.
    void deviceChangePass();
    // A device object for `info`, or null when the device cannot be opened.
    std::unique_ptr<HidDevice> make(const HidNodeInfo& info);

    HidSystem& m_system;
    std::vector<std::unique_ptr<HidDevice>> m_devices;
};
