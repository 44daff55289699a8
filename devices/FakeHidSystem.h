// SPDX-License-Identifier: MIT
#pragma once

// An in-memory HID layer for tests and benchmarks: devices are attached and
// detached by the caller, and every report written is recorded.

#include "devices/HidSystem.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FakeDevice {
    std::string identity;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::u16string product;
    std::string portPath{};
    uint16_t outputLength = 3;
    bool readWrite = true;     // false: opens only without access rights
    bool openable = true;      // false: cannot be opened at all
    bool failWrites = false;   // writes are refused although access was granted
    int writeError = EIO;      // the system's error number for a refused write
    bool attached = true;      // cleared by FakeHidSystem::detach
};

struct FakeWrite {
    std::string identity;
    std::vector<uint8_t> bytes;   // exactly the length that was written
    std::chrono::steady_clock::time_point at;
};

class FakeHidSystem : public HidSystem {
    Q_OBJECT
public:
    using HidSystem::HidSystem;

    bool available = true;
    std::vector<FakeWrite> writes;
    int opens = 0;

    // Adds a device at the end of the system's order and returns it for changes;
    // its identity must differ from those of the attached devices.
    FakeDevice& attach(FakeDevice device);
    // Removes the device; nodes already opened on it fail from then on.
    void detach(const std::string& identity);
    FakeDevice* find(const std::string& identity);
    // Announces a change of device nodes, as the system would after attach or detach.
    void announce() { emit devicesChanged(); }

    bool start() override { return available; }
    std::vector<HidNodeInfo> listPresent() override;
    std::unique_ptr<HidNode> open(const HidNodeInfo& info) override;

private:
    std::vector<std::shared_ptr<FakeDevice>> m_devices;
    std::unordered_map<std::string, std::shared_ptr<FakeDevice>> m_byIdentity;
};
