// SPDX-License-Identifier: MIT
#include "devices/LinuxHidSystem.h"

#include "devices/ReportDescriptor.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <sys/stat.h>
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

// Far more than any descriptor the kernel accepts.
constexpr qint64 MaxDescriptorSize = 65536;

class LinuxHidNode : public HidNode {
public:
    LinuxHidNode(int fd, bool readWrite, std::string syspath, std::u16string product)
        : m_fd(fd), m_readWrite(readWrite), m_syspath(std::move(syspath)), m_product(std::move(product)) {}
    ~LinuxHidNode() override { ::close(m_fd); }

    bool readWrite() const override { return m_readWrite; }

    uint16_t outputReportByteLength() override
    {
        QFile file(QString::fromStdString(m_syspath + "/device/report_descriptor"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray descriptor = file.read(MaxDescriptorSize);
        return ::outputReportByteLength(reinterpret_cast<const uint8_t*>(descriptor.constData()),
                                        size_t(descriptor.size()));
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
    std::string m_syspath;
    std::u16string m_product;
};

} // namespace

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
            m_listed[syspath] = {devnode, udev_device_get_devnum(device), product};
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
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_rdev != listed->second.devnum) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxHidNode>(fd, readWrite, info.identity, listed->second.product);
}
