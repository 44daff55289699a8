// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "devices/FakeHidSystem.h"
#include "devices/HidCtl.h"
#include "devices/LinuxHidSystem.h"
#include "ports/OutputReport.h"

#include <QSignalSpy>

#include <stdexcept>

namespace {

FakeDevice device(const std::string& identity, std::u16string product = u"", bool readWrite = true)
{
    FakeDevice d;
    d.identity = identity;
    d.vendorId = 0x1234;
    d.productId = 0x5678;
    d.product = std::move(product);
    d.readWrite = readWrite;
    return d;
}

// The (position, product string) of every device that enumeration hands out.
using Listing = std::vector<std::pair<int, std::u16string>>;

Listing listing(HidCtl& ctl)
{
    Listing result;
    ctl.enumerate([&](HidDevice& d, int idx) {
        result.emplace_back(idx, d.productString());
        return true;
    });
    return result;
}

// A controller over a fake system whose start-up pass has run.
struct Started {
    explicit Started(std::initializer_list<FakeDevice> devices)
    {
        for (const FakeDevice& d : devices)
            hid.attach(d);
        ctl = std::make_unique<HidCtl>(hid);
        changes = std::make_unique<QSignalSpy>(ctl.get(), &HidCtl::deviceChange);
        QCoreApplication::sendPostedEvents(ctl.get(), QEvent::MetaCall);
    }
    FakeHidSystem hid;
    std::unique_ptr<HidCtl> ctl;
    std::unique_ptr<QSignalSpy> changes;
};

} // namespace

class TestHidCtl : public QObject {
    Q_OBJECT
private slots:
    // The first pass waits for the event loop, then lists the devices that can be opened.
    void startUpPassIsQueued()
    {
        FakeHidSystem hid;
        hid.attach(device("a", u"A"));
        hid.attach([] { auto d = device("closed"); d.openable = false; return d; }());
        hid.attach(device("b", u"B", false));
        HidCtl ctl(hid);
        QSignalSpy changes(&ctl, &HidCtl::deviceChange);
        QCOMPARE(listing(ctl), Listing());
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(listing(ctl), (Listing{{0, u"A"}, {1, u"B"}}));
    }

    void unavailableSystemNeverPasses()
    {
        FakeHidSystem hid;
        hid.available = false;
        hid.attach(device("a", u"A"));
        HidCtl ctl(hid);
        QSignalSpy changes(&ctl, &HidCtl::deviceChange);
        QCoreApplication::processEvents();
        hid.announce();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(ctl.enumerate([](HidDevice&, int) { return true; }), 0);
    }

    void secondControllerFails()
    {
        FakeHidSystem hid;
        HidCtl first(hid);
        try {
            HidCtl second(hid);
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Only one TJvHidDeviceController allowed per program"));
        }
    }

    // A change is raised only when a device was appended or left; listed
    // devices keep their objects and places.
    void passFollowsTheDeviceSet()
    {
        Started s{device("a", u"A"), device("b", u"B")};
        HidDevice* b = s.ctl->claim(1);
        s.changes->clear();

        s.hid.announce();   // nothing changed, as after a change of some other kind of device
        QCOMPARE(s.changes->count(), 0);
        s.hid.attach([] { auto d = device("closed"); d.openable = false; return d; }());
        s.hid.announce();
        QCOMPARE(s.changes->count(), 0);

        s.hid.attach(device("c", u"C"));
        s.hid.detach("a");
        s.hid.announce();
        QCOMPARE(s.changes->count(), 1);
        QCOMPARE(listing(*s.ctl), (Listing{{0, u"B"}, {1, u"C"}}));
        QCOMPARE(s.ctl->claim(0), nullptr);   // still b, still claimed
        s.hid.find("b")->product = u"changed";
        QCOMPARE(b->productString(), u"B");
    }

    // An unplugged claimed device stays listed, is not handed out, keeps its
    // place, and leaves when given back; the device coming back is a new one.
    void claimedDeviceLeavesWhenGivenBack()
    {
        Started s{device("a", u"A"), device("b", u"B")};
        HidDevice* a = s.ctl->claim(0);
        s.changes->clear();
        s.hid.detach("a");
        s.hid.announce();
        QCOMPARE(s.changes->count(), 1);
        QCOMPARE(listing(*s.ctl), (Listing{{1, u"B"}}));
        const int opens = s.hid.opens;
        QCOMPARE(a->writeReport(reinterpret_cast<const uint8_t*>("\x02\x01\x00"), 3).status, WriteResult::Gone);
        QCOMPARE(s.hid.opens, opens);

        s.hid.attach(device("a", u"A again"));
        s.hid.announce();
        QCOMPARE(s.changes->count(), 2);
        QCOMPARE(listing(*s.ctl), (Listing{{1, u"B"}, {2, u"A again"}}));

        s.ctl->giveBack(a);
        QCOMPARE(listing(*s.ctl), (Listing{{0, u"B"}, {1, u"A again"}}));
        s.hid.announce();
        QCOMPARE(s.changes->count(), 2);
    }

    void claimRefused()
    {
        Started s{device("a")};
        QCOMPARE(s.ctl->claim(-1), nullptr);
        QCOMPARE(s.ctl->claim(1), nullptr);
        QVERIFY(s.ctl->claim(0));
        QCOMPARE(s.ctl->claim(0), nullptr);
        s.ctl->giveBack(nullptr);
    }

    // A device still plugged in comes back as a fresh object that reads the
    // device anew; one that cannot be made again leaves the list until a pass
    // finds it again.
    void giveBack()
    {
        Started s{device("a", u"old"), device("b", u"B")};
        HidDevice* a = s.ctl->claim(0);
        QCOMPARE(a->productString(), u"old");
        s.hid.find("a")->product = u"new";
        s.ctl->giveBack(a);
        QCOMPARE(listing(*s.ctl), (Listing{{0, u"new"}, {1, u"B"}}));

        a = s.ctl->claim(0);
        s.hid.find("a")->openable = false;
        s.ctl->giveBack(a);
        QCOMPARE(listing(*s.ctl), (Listing{{0, u"B"}}));
        s.changes->clear();
        s.hid.find("a")->openable = true;
        s.hid.announce();
        QCOMPARE(s.changes->count(), 1);
        QCOMPARE(listing(*s.ctl), (Listing{{0, u"B"}, {1, u"new"}}));
    }

    // Asked only while claimed or enumerated; a non-empty answer is kept, an
    // empty one asked again; cut at the first NUL and at 254 code units.
    void productString()
    {
        Started s{device("a"), device("b", std::u16string(u"x\0y", 3)), device("c", std::u16string(300, u'z'))};
        FakeDevice& fake = *s.hid.find("a");
        HidDevice* a = nullptr;
        s.ctl->enumerate([&](HidDevice& d, int) { a = &d; return false; });
        fake.product = u"late";
        QCOMPARE(a->productString(), u"");   // neither claimed nor being enumerated
        QCOMPARE(s.ctl->claim(0), a);
        QCOMPARE(a->productString(), u"late");
        fake.product = u"later";
        QCOMPARE(a->productString(), u"late");
        QCOMPARE(s.ctl->claim(1)->productString(), u"x");
        QCOMPARE(s.ctl->claim(2)->productString(), std::u16string(254, u'z'));
    }

    void enumerateStopsAtFalse()
    {
        Started s{device("a"), device("b"), device("c")};
        int calls = 0;
        QCOMPARE(s.ctl->enumerate([&](HidDevice&, int) { return ++calls < 2; }), 2);
        QCOMPARE(calls, 2);
    }

    void writes()
    {
        Started s{device("rw"), device("ro", u"", false)};
        s.hid.find("rw")->outputLength = 9;
        HidDevice* rw = s.ctl->claim(0);
        HidDevice* ro = s.ctl->claim(1);
        const uint8_t report[3] = {2, 0x10, 0};
        QCOMPARE(rw->outputReportByteLength(), uint16_t(9));
        QCOMPARE(rw->writeReport(report, 3).status, WriteResult::Delivered);
        QVERIFY(rw->hasReadWriteAccess());
        QCOMPARE(ro->writeReport(report, 3).status, WriteResult::NoAccess);
        QVERIFY(!ro->hasReadWriteAccess());
        QCOMPARE(s.hid.writes.size(), size_t(1));
        QCOMPARE(s.hid.writes[0].identity, std::string("rw"));
        QCOMPARE(s.hid.writes[0].bytes, std::vector<uint8_t>(report, report + 3));
    }

    // What became of a report, as the one path that sends every command reports it.
    void sendResults_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("node");
        QTest::newRow("delivered") << "" << int(WriteResult::Delivered) << 0 << "/dev/fake-b";
        QTest::newRow("no device") << "no device" << int(WriteResult::NoDevice) << 0 << "";
        QTest::newRow("gone") << "detach" << int(WriteResult::Gone) << 0 << "/dev/fake-b";
        QTest::newRow("cannot be opened") << "unopenable" << int(WriteResult::Gone) << 0 << "/dev/fake-b";
        QTest::newRow("no access") << "no access" << int(WriteResult::NoAccess) << 0 << "/dev/fake-b";
        QTest::newRow("failed") << "fail" << int(WriteResult::Failed) << EPIPE << "/dev/fake-b";
    }
    void sendResults()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QString, node);
        Started s{device("b")};
        HidDevice* b = s.ctl->claim(0);
        FakeDevice& fake = *s.hid.find("b");
        fake.openable = change != "unopenable";
        fake.readWrite = change != "no access";
        fake.failWrites = change == "fail";
        fake.writeError = EPIPE;
        // Last: the system forgets a detached device.
        if (change == "detach")
            s.hid.detach("b");

        const WriteResult result = sendOutputReport(change == "no device" ? nullptr : b, 2, 0x40, 0);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.error, error);
        QCOMPARE(QString::fromStdString(result.node), node);
        QCOMPARE(result.delivered(), s.hid.writes.size() == 1);
    }

    // The first report after a rebuild opens the device once, for its length
    // and its write; later reports use the same node.
    void firstReportOpensOnce()
    {
        Started s{device("b")};
        HidDevice* b = s.ctl->claim(0);
        const int opens = s.hid.opens;
        QVERIFY(sendOutputReport(b, 2, 1, 0).delivered());
        QCOMPARE(s.hid.opens, opens + 1);
        QVERIFY(sendOutputReport(b, 3, 1, 0).delivered());
        QCOMPARE(s.hid.opens, opens + 1);
    }

    // Access granted while the device is listed is used from the next write
    // on, with the length the device then declares, and kept.
    void accessGrantedLater()
    {
        Started s{device("b", u"", false)};
        FakeDevice& fake = *s.hid.find("b");
        fake.outputLength = 9;
        HidDevice* b = s.ctl->claim(0);
        QCOMPARE(sendOutputReport(b, 2, 1, 0).status, WriteResult::NoAccess);
        QVERIFY(!b->hasReadWriteAccess());

        fake.readWrite = true;
        QVERIFY(sendOutputReport(b, 2, 1, 0).delivered());
        QVERIFY(b->hasReadWriteAccess());
        QCOMPARE(s.hid.writes.size(), size_t(1));
        QCOMPARE(s.hid.writes[0].bytes.size(), size_t(9));
        const int opens = s.hid.opens;
        fake.readWrite = false;   // taken away for new openings only
        QVERIFY(sendOutputReport(b, 3, 1, 0).delivered());
        QCOMPARE(s.hid.opens, opens);
    }

    // An opened node is taken for the listed device only when its device
    // number leads to exactly the listed hidraw device.
    void listedHidraw_data()
    {
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("listed");
        const QString usb = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:0838:0438.0004/hidraw/hidraw3";
        const QString uhid = "/sys/devices/virtual/misc/uhid/0003:0838:0438.0001/hidraw/hidraw0";
        QTest::newRow("usb board") << usb << usb << true;
        QTest::newRow("virtual board") << uhid << uhid << true;
        QTest::newRow("long sequence number") << "/sys/devices/x/0005:046D:B01A.1A2B3/hidraw/hidraw12"
                                              << "/sys/devices/x/0005:046D:B01A.1A2B3/hidraw/hidraw12" << true;
        QTest::newRow("another device on the node")
            << "/sys/devices/virtual/misc/uhid/0003:0838:0438.0002/hidraw/hidraw0" << uhid << false;
        QTest::newRow("nothing resolved") << "" << "" << false;
        QTest::newRow("not a hidraw node") << "/sys/devices/virtual/misc/uhid" << "/sys/devices/virtual/misc/uhid" << false;
        QTest::newRow("parent not a HID device") << "/sys/devices/x/hidraw/hidraw0" << "/sys/devices/x/hidraw/hidraw0" << false;
        QTest::newRow("bad parent name") << "/sys/devices/0003:0838:0438-0001/hidraw/hidraw0"
                                         << "/sys/devices/0003:0838:0438-0001/hidraw/hidraw0" << false;
        QTest::newRow("node without number") << "/sys/devices/0003:0838:0438.0001/hidraw/hidraw"
                                             << "/sys/devices/0003:0838:0438.0001/hidraw/hidraw" << false;
    }
    void listedHidraw()
    {
        QFETCH(QString, resolved);
        QFETCH(QString, identity);
        QFETCH(bool, listed);
        QCOMPARE(isListedHidraw(resolved.toStdString(), identity.toStdString()), listed);
    }
};

VANTREL_TEST_MAIN(TestHidCtl)
#include "tst_hidctl.moc"
