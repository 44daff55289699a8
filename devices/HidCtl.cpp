// SPDX-License-Identifier: MIT
#include "devices/HidCtl.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {

// Set by the constructor and cleared by the destructor, so a later controller can be made once
// this one is gone.
HidCtl* instance = nullptr;

// A product string holds at most this many UTF-16 code units.
constexpr size_t MaxProductLength = 254;

} // namespace

// Prefers the kept node. Otherwise it opens one owned by the caller's `temporary`, which closes it
// when that variable ends, and records the access obtained.
HidNode* HidDevice::node(std::unique_ptr<HidNode>& temporary)
{
    if (m_node)
        return m_node.get();
    if (!m_plugged)
        return nullptr;
    temporary = m_system.open(m_info);
    if (temporary)
        m_readWrite = temporary->readWrite();
    return temporary.get();
}

std::u16string HidDevice::productString()
{
    // A cached name is returned without opening anything. Otherwise the device is opened only
    // while it is claimed or being enumerated.
    if (!m_product.empty() || !(m_claimed || m_enumerating))
        return m_product;
    std::unique_ptr<HidNode> temporary;
    if (HidNode* open = node(temporary)) {
        std::u16string product = open->productString();
        // The name is cut at the first NUL and at 254 units; with no NUL, find gives npos and only
        // the length limit applies. For example, "Vantrel\0x" becomes "Vantrel".
        m_product = product.substr(0, std::min(product.find(u'\0'), MaxProductLength));
    }
    return m_product;
}

HidNode* HidDevice::writableNode()
{
    if (m_node && m_node->readWrite())
        return m_node.get();
    // The new node is opened before the assignment releases the kept one. An unplugged device
    // drops its kept node.
    m_node = m_plugged ? m_system.open(m_info) : nullptr;
    if (m_node)
        m_readWrite = m_node->readWrite();
    return m_node.get();
}

uint16_t HidDevice::outputReportByteLength()
{
    if (m_outputLength)
        return *m_outputLength;
    HidNode* open = writableNode();
    if (!open)
        return 0;
    const uint16_t length = open->outputReportByteLength();
    // A device without access cannot tell; it is asked again once it has access.
    if (open->readWrite())
        m_outputLength = length;
    return length;
}

WriteResult HidDevice::writeReport(const uint8_t* data, size_t length)
{
    WriteResult result;
    result.node = m_info.node;
    HidNode* open = writableNode();
    if (!open) {
        result.status = WriteResult::Gone;
        return result;
    }
    if (!open->readWrite()) {
        result.status = WriteResult::NoAccess;
        return result;
    }
    result.error = open->write(data, length);
    result.status = result.error == 0 ? WriteResult::Delivered : WriteResult::Failed;
    return result;
}

HidCtl::HidCtl(HidSystem& system, QObject* parent)
    : QObject(parent), m_system(system)
{
    // Checked before `instance` is set, so a second controller throws and leaves the first one
    // registered.
    if (instance)
        throw std::runtime_error("Only one TJvHidDeviceController allowed per program");
    instance = this;
    if (m_system.start()) {
        connect(&m_system, &HidSystem::devicesChanged, this, &HidCtl::deviceChangePass);
        // Queued so the first pass runs from the event loop, after the constructor has returned
        // and deviceChange can be connected.
        QMetaObject::invokeMethod(this, &HidCtl::deviceChangePass, Qt::QueuedConnection);
    }
}

HidCtl::~HidCtl()
{
    instance = nullptr;
}

std::unique_ptr<HidDevice> HidCtl::make(const HidNodeInfo& info)
{
    // Opened once to learn whether it can be opened at all and with which access.
    const std::unique_ptr<HidNode> node = m_system.open(info);
    if (!node)
        return nullptr;
    // The probing node is closed when make returns. The new object starts without a kept node.
    return std::unique_ptr<HidDevice>(new HidDevice(m_system, info, node->readWrite()));
}

void HidCtl::deviceChangePass()
{
    const std::vector<HidNodeInfo> present = m_system.listPresent();
    std::unordered_set<std::string> presentIds;
    for (const HidNodeInfo& info : present)
        presentIds.insert(info.identity);

    bool changed = false;
    std::unordered_set<std::string> listedIds;
    // A plugged device still present stays. A claimed one that left stays listed but unplugged,
    // and `changed` is set only on its first pass away. Any other device is erased.
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        HidDevice& device = **it;
        if (device.m_plugged && presentIds.count(device.m_info.identity)) {
            listedIds.insert(device.m_info.identity);
            ++it;
        } else if (device.m_claimed) {
            // Stays listed until it is given back.
            changed = changed || device.m_plugged;
            device.m_plugged = false;
            ++it;
        } else {
            it = m_devices.erase(it);
            changed = true;
        }
    }
    // An identity not kept above gets a new object appended, even one a claimed unplugged object
    // still carries. A device that cannot be opened is skipped and tried again on the next pass.
    for (const HidNodeInfo& info : present) {
        if (listedIds.count(info.identity))
            continue;
        if (auto device = make(info)) {
            m_devices.push_back(std::move(device));
            listedIds.insert(info.identity);
            changed = true;
        }
    }
    if (changed)
        emit deviceChange();
}

int HidCtl::enumerate(const std::function<bool(HidDevice& device, int idx)>& onEnumerate)
{
    int handedOut = 0;
    // By position: the handler may run a nested event loop that changes the list.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        HidDevice* device = m_devices[i].get();
        if (!device->m_plugged)
            continue;
        ++handedOut;
        device->m_enumerating = true;
        const bool goOn = onEnumerate(*device, int(i));
        // The slot is checked to still hold the same object, since the handler may have given the
        // device back or a pass may have changed the list. Otherwise its flags are left alone.
        if (i < m_devices.size() && m_devices[i].get() == device) {
            device->m_enumerating = false;
            if (!device->m_claimed)
                device->m_node.reset();
        }
        if (!goOn)
            break;
    }
    return handedOut;
}

HidDevice* HidCtl::claim(int idx)
{
    // The range is checked before indexing. A device claimed already is not handed out twice.
    if (idx < 0 || size_t(idx) >= m_devices.size() || m_devices[idx]->m_claimed)
        return nullptr;
    m_devices[idx]->m_claimed = true;
    return m_devices[idx].get();
}

void HidCtl::giveBack(HidDevice* device)
{
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [device](const auto& listed) { return listed.get() == device; });
    // The lookup comes first, so a pointer not in the list, null included, is never dereferenced.
    if (it == m_devices.end() || !device->m_claimed)
        return;
    // The fresh object starts unclaimed, without the cached name, output length or kept node.
    // Replacing or erasing the pointer destroys the old object.
    std::unique_ptr<HidDevice> fresh = device->m_plugged ? make(device->m_info) : nullptr;
    if (fresh)
        *it = std::move(fresh);
    else
        m_devices.erase(it);
}
