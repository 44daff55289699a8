// SPDX-License-Identifier: MIT
#include "devices/FakeHidSystem.h"

#include <algorithm>

namespace {

// Holds a share of its fake device, so the device outlives detach for nodes opened earlier, which
// then see attached cleared.
class FakeNode : public HidNode {
public:
    // Access is fixed at opening, so later changes to the device's readWrite flag leave this node
    // unchanged.
    FakeNode(FakeHidSystem& system, std::shared_ptr<FakeDevice> device)
        : m_system(system), m_device(std::move(device)), m_readWrite(m_device->readWrite) {}

    bool readWrite() const override { return m_readWrite; }
    uint16_t outputReportByteLength() override { return m_device->attached ? m_device->outputLength : 0; }
    // Checks run in order: access, presence, forced failure. A node without access therefore
    // returns EBADF even after detach. Only a write that passes all three is recorded, with its
    // time.
    int write(const uint8_t* data, size_t length) override
    {
        if (!m_readWrite)
            return EBADF;
        if (!m_device->attached)
            return ENODEV;
        if (m_device->failWrites)
            return m_device->writeError;
        m_system.writes.push_back({m_device->identity, std::vector<uint8_t>(data, data + length),
                                   std::chrono::steady_clock::now()});
        return 0;
    }
    std::u16string productString() override { return m_device->attached ? m_device->product : std::u16string(); }

private:
    FakeHidSystem& m_system;
    std::shared_ptr<FakeDevice> m_device;
    bool m_readWrite;
};

} // namespace

FakeDevice& FakeHidSystem::attach(FakeDevice device)
{
    device.attached = true;
    m_devices.push_back(std::make_shared<FakeDevice>(std::move(device)));
    // The vector and the map share one object, so find and open reach the same device that attach
    // returns.
    m_byIdentity[m_devices.back()->identity] = m_devices.back();
    return *m_devices.back();
}

void FakeHidSystem::detach(const std::string& identity)
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(),
                           [&](const auto& d) { return d->identity == identity; });
    if (it == m_devices.end())
        return;
    (*it)->attached = false;
    m_devices.erase(it);
    m_byIdentity.erase(identity);
}

FakeDevice* FakeHidSystem::find(const std::string& identity)
{
    const auto it = m_byIdentity.find(identity);
    return it == m_byIdentity.end() ? nullptr : it->second.get();
}

std::vector<HidNodeInfo> FakeHidSystem::listPresent()
{
    std::vector<HidNodeInfo> result;
    result.reserve(m_devices.size());
    for (const auto& d : m_devices)
        result.push_back({d->identity, d->vendorId, d->productId, "/dev/fake-" + d->identity, d->portPath});
    return result;
}

std::unique_ptr<HidNode> FakeHidSystem::open(const HidNodeInfo& info)
{
    const auto it = m_byIdentity.find(info.identity);
    // A detached identity is no longer in the map, so opening it fails. opens counts only
    // successful openings.
    if (it == m_byIdentity.end() || !it->second->openable)
        return nullptr;
    ++opens;
    return std::make_unique<FakeNode>(*this, it->second);
}
