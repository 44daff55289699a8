// SPDX-License-Identifier: MIT
#include "devices/LinuxHidSystem.h"

#include "devices/ReportDescriptor.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// udev's ID_PATH of the device or, as for a hidraw node it is usually set on
// the USB interface above it, of its nearest ancestor that has one.
std::string portPath(udev_device* device)
{
    for (; device; device = udev_device_get_parent(device)) {
        if (const char* path = udev_device_get_property_value(device, "ID_PATH"))
            return path;
    }
    return {};
}

class LinuxHidNode : public HidNode {
public:
    LinuxHidNode(int fd, bool readWrite, std::u16string product)
        : m_fd(fd), m_readWrite(readWrite), m_product(std::move(product)) {}
    ~LinuxHidNode() override { ::close(m_fd); }

    bool readWrite() const override { return m_readWrite; }

    // Asked through the open node, so that the length and the writes come
    // from the same device. A node opened without access rights cannot be
    // asked; it cannot be written either, so its length does not matter.
    uint16_t outputReportByteLength() override
    {
        int size = 0;
        if (!m_readWrite || ::ioctl(m_fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0)
            return 0;
        auto descriptor = std::make_unique<hidraw_report_descriptor>();
        // The kernel takes at most one byte less than the structure holds.
        descriptor->size = std::min<uint32_t>(uint32_t(size), HID_MAX_DESCRIPTOR_SIZE - 1);
        if (::ioctl(m_fd, HIDIOCGRDESC, descriptor.get()) < 0)
            return 0;
        return ::outputReportByteLength(descriptor->value, descriptor->size);
    }

    int write(const uint8_t* data, size_t length) override
    {
        if (!m_readWrite)
            return EBADF;
        ssize_t written;
        do
            written = ::write(m_fd, data, length);
        while (written < 0 && errno == EINTR);
        if (written < 0)
            return errno;
        return size_t(written) == length ? 0 : EIO;
    }

    std::u16string productString() override { return m_product; }

private:
    int m_fd;   // read and write, or a path-only descriptor without access rights
    bool m_readWrite;
    std::u16string m_product;
};

bool isDecimal(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexDigits(std::string_view text, size_t least, size_t most)
{
    return text.size() >= least && text.size() <= most
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uint8_t(c)) != 0; });
}

// BBBB:VVVV:PPPP.NNNN, the sequence number at least four digits long.
bool isHidDeviceName(std::string_view name)
{
    return name.size() > 15 && name[4] == ':' && name[9] == ':' && name[14] == '.'
        && isHexDigits(name.substr(0, 4), 4, 4) && isHexDigits(name.substr(5, 4), 4, 4)
        && isHexDigits(name.substr(10, 4), 4, 4) && isHexDigits(name.substr(15), 4, 8);
}

// The sysfs path of the character device `device`, all links resolved;
// empty when there is none.
std::string characterDeviceSyspath(dev_t device)
{
    const std::string link = "/sys/dev/char/" + std::to_string(major(device)) + ':' + std::to_string(minor(device));
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

bool isListedHidraw(std::string_view resolved, std::string_view identity)
{
    if (resolved.empty() || resolved != identity)
        return false;
    // .../<HID device>/hidraw/hidrawN
    const size_t slash = identity.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view node = identity.substr(slash + 1);
    std::string_view rest = identity.substr(0, slash);
    if (!node.starts_with("hidraw") || !isDecimal(node.substr(6)) || !rest.ends_with("/hidraw"))
        return false;
    rest.remove_suffix(7);
    return isHidDeviceName(rest.substr(rest.rfind('/') + 1));
}

LinuxHidSystem::LinuxHidSystem(QObject* parent)
    : HidSystem(parent), m_udev(nullptr, udev_unref), m_monitor(nullptr, udev_monitor_unref)
{
}

LinuxHidSystem::~LinuxHidSystem()
{
    if (m_hidapi)
        hid_exit();
}

bool LinuxHidSystem::start()
{
    if (m_notifier)
        return true;
    m_hidapi = hid_init() == 0;
    m_udev.reset(udev_new());
    if (!m_hidapi || !m_udev)
        return false;
    // The "udev" source announces a device once udev has set its permissions.
    m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
    if (!m_monitor
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor.get()) < 0)
        return false;
    const int fd = udev_monitor_get_fd(m_monitor.get());
    if (fd < 0)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LinuxHidSystem::receive);
    return true;
}

void LinuxHidSystem::receive()
{
    if (udev_device* device = udev_monitor_receive_device(m_monitor.get())) {
        udev_device_unref(device);
        emit devicesChanged();
    }
}

std::vector<HidNodeInfo> LinuxHidSystem::listPresent()
{
    std::vector<HidNodeInfo> present;
    m_listed.clear();
    if (!m_udev)
        return present;
    hid_device_info* const all = hid_enumerate(0, 0);
    // hidapi may list a node once per top-level collection.
    std::unordered_set<std::string> seen;
    for (const hid_device_info* info = all; info; info = info->next) {
        if (!info->path || !seen.insert(info->path).second)
            continue;
        const std::string devnode = info->path;
        const std::string sysname = devnode.substr(devnode.rfind('/') + 1);
        udev_device* device = udev_device_new_from_subsystem_sysname(m_udev.get(), "hidraw", sysname.c_str());
        if (!device)
            continue;
        const char* syspath = udev_device_get_syspath(device);
        if (syspath) {
            const std::u16string product = info->product_string
                ? QString::fromWCharArray(info->product_string).toStdU16String() : std::u16string();
            present.push_back({syspath, info->vendor_id, info->product_id, devnode, portPath(device)});
            m_listed[syspath] = {devnode, product};
        }
        udev_device_unref(device);
    }
    hid_free_enumeration(all);
    return present;
}

std::unique_ptr<HidNode> LinuxHidSystem::open(const HidNodeInfo& info)
{
    const auto listed = m_listed.find(info.identity);
    if (listed == m_listed.end())
        return nullptr;
    bool readWrite = true;
    int fd = ::open(listed->second.devnode.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Without access rights: the node can still be identified, not written.
        readWrite = false;
        fd = ::open(listed->second.devnode.c_str(), O_PATH | O_CLOEXEC);
    }
    if (fd < 0)
        return nullptr;
    // The node may belong to another device by now: when the listed one left,
    // a newcomer may have taken its number before the change was handled.
    // The descriptor is bound to whatever device held the number when it was
    // opened; when that number leads to the listed device afterwards, the
    // descriptor is that device's, or one of a device that has gone before it.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)
        || !isListedHidraw(characterDeviceSyspath(status.st_rdev), info.identity)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxHidNode>(fd, readWrite, listed->second.product);
}
