// SPDX-License-Identifier: MIT
// Drives the main window over the in-memory HID layer with an arbitrary
// sequence of devices arriving and leaving (hostile product strings and
// report descriptors among them), openings that fail, access granted and
// taken away, failing writes, user selections and port commands. After each
// step the list box shows exactly the device list, at most one entry is
// selected and it is the device list's selection, and every report written
// went to the selected entry's device.

#include "TestSupport.h"

#include "devices/FakeHidSystem.h"
#include "devices/HidCtl.h"
#include "devices/ReportDescriptor.h"
#include "ports/PortValues.h"
#include "ui/U_Vantrel.h"
#include "widgets/PowerButton.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Eight identities, so that the same devices come and go.
std::string identity(uint8_t value)
{
    return "dev" + std::to_string(value % 8);
}

FakeDevice hostileDevice(Input& input, const std::string& name)
{
    FakeDevice device;
    device.identity = name;
    const uint8_t ids = input.byte();
    // Mostly the board's IDs, so that the board is often among the devices.
    device.vendorId = ids & 1 ? 0x0838 : input.word();
    device.productId = ids & 2 ? 0x0438 : input.word();
    const size_t length = input.byte() % 300;
    for (size_t i = 0; i < length; ++i)
        device.product.push_back(ids & 4 ? u"Vantrel"[i % 7] : char16_t(input.word()));
    uint8_t descriptor[64];
    const size_t descriptorSize = input.byte() % sizeof descriptor;
    for (size_t i = 0; i < descriptorSize; ++i)
        descriptor[i] = input.byte();
    device.outputLength = outputReportByteLength(descriptor, descriptorSize);
    const uint8_t flags = input.byte();
    device.readWrite = !(flags & 1);
    device.openable = !(flags & 2);
    device.failWrites = flags & 4;
    return device;
}

void checkConsistent(TForm1& form, QListWidget& box)
{
    const DeviceList& devices = form.devices();
    check(box.count() == int(devices.entries().size()));
    for (int row = 0; row < box.count(); ++row)
        check(box.item(row)->text() == devices.displayText(row));
    const auto rows = box.selectionModel()->selectedRows();
    check(rows.size() <= 1);
    check((rows.isEmpty() ? -1 : rows.first().row()) == devices.selectedIndex());
    for (size_t i = 0; i < devices.entries().size(); ++i)
        for (size_t j = i + 1; j < devices.entries().size(); ++j)
            check(!devices.entries()[i].device || devices.entries()[i].device != devices.entries()[j].device);
}

} // namespace

// Fontconfig keeps a few blocks of its own for the whole process, unreachable
// at exit; they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The offscreen platform warns at every window shown; only fatal messages count.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    new Application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    MessageBoxCatcher boxes;
    FakeHidSystem hid;
    PortTime = {};
    PortRemaining = {};
    PortState = 0;
    TForm1 form(hid);
    auto* box = form.findChild<QListWidget*>(QStringLiteral("DevListBox"));
    QCoreApplication::processEvents();

    for (int step = 0; step < 64 && !input.empty(); ++step) {
        const uint8_t op = input.byte();
        const std::string name = identity(input.byte());
        FakeDevice* device = hid.find(name);
        switch (op % 8) {
        case 0:
            if (!device)
                hid.attach(hostileDevice(input, name));
            hid.announce();
            break;
        case 1:
            hid.detach(name);
            if (op & 0x80)
                hid.announce();
            break;
        case 2:
            if (device)
                device->openable = !device->openable;
            break;
        case 3:
            if (device)
                device->readWrite = !device->readWrite;
            break;
        case 4:
            if (device)
                device->failWrites = !device->failWrites;
            break;
        case 5:
            if (box->count() > 0)
                box->setCurrentRow(input.byte() % box->count());
            break;
        case 6: {
            const size_t before = hid.writes.size();
            const HidDevice* selected = form.devices().selectedDevice();
            const int port = 1 + input.byte() % PortCount;
            if (op & 0x80) {
                form.AResetPortExecute();
            } else if (op & 0x40) {
                form.TimerTimer(port);
            } else {
                auto* button = form.findChild<PowerButton*>(QStringLiteral("PortBtn%1").arg(port));
                button->setActive(!button->active());
                form.PortBtnClick(port);
            }
            // A report reaches the selected entry's device or nothing.
            check(hid.writes.size() <= before + 1);
            if (hid.writes.size() > before)
                check(selected && selected->node() == "/dev/fake-" + hid.writes.back().identity);
            break;
        }
        default:
            hid.announce();
            break;
        }
        checkConsistent(form, *box);
    }
    return 0;
}
