// SPDX-License-Identifier: MIT
#pragma once

// The HID layer on Linux: hidraw devices listed through hidapi, their changes
// announced by a udev monitor, their nodes opened and written directly.

#include "devices/HidSystem.h"

#include <QSocketNotifier>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct udev;
struct udev_monitor;

// True when `resolved`, the sysfs path that an opened node's device number
// leads to, is the listed hidraw device `identity`: the same path, of the form
// .../BBBB:VVVV:PPPP.NNNN/hidraw/hidrawN. The HID device's name ends in a
// sequence number the kernel never gives twice, so a device that took over
// the node's number after the listed one left has another path.
bool isListedHidraw(std::string_view resolved, std::string_view identity);

class LinuxHidSystem : public HidSystem {
    Q_OBJECT
public:
    explicit LinuxHidSystem(QObject* parent = nullptr);
    ~LinuxHidSystem() override;

    bool start() override;
    std::vector<HidNodeInfo> listPresent() override;
    std::unique_ptr<HidNode> open(const HidNodeInfo& info) override;

private:
    // What the last listing found out about a device beyond its identity.
    struct Listed {
        std::string devnode;   // /dev/hidrawN
        std::u16string product;
    };

    void receive();

    bool m_hidapi = false;
    std::unique_ptr<udev, udev* (*)(udev*)> m_udev;
    std::unique_ptr<udev_monitor, udev_monitor* (*)(udev_monitor*)> m_monitor;
    std::unique_ptr<QSocketNotifier> m_notifier;   // goes before the monitor whose socket it watches
    std::unordered_map<std::string, Listed> m_listed;   // by identity
};
