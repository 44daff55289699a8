// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "devices/DeviceList.h"
#include "devices/FakeHidSystem.h"
#include "devices/HidCtl.h"

#include <cerrno>

namespace {

// One device per row of `devices`: "VVVV:PPPP" or "VVVV:PPPP:product" (hex IDs).
struct Board {
    // Each device's identity is its row index as a string ("0", "1", ...), which tests use to find
    // it again. The IDs are parsed as hex and cut to 16 bits. parts.value(2) gives an empty
    // product when the row has no third field.
    explicit Board(const QStringList& devices)
    {
        for (int i = 0; i < devices.size(); ++i) {
            const QStringList parts = devices[i].split(u':');
            FakeDevice d;
            d.identity = std::to_string(i);
            d.vendorId = uint16_t(parts[0].toUInt(nullptr, 16));
            d.productId = uint16_t(parts[1].toUInt(nullptr, 16));
            d.product = parts.value(2).toStdU16String();
            hid.attach(d);
        }
        // HidCtl queues its first pass, so delivering the posted meta-calls runs that pass here.
        // Without it, enumeration would find no devices.
        QCoreApplication::sendPostedEvents(&ctl, QEvent::MetaCall);
    }

    // Gives back, clears, enumerates and selects, as the main window does on a device change.
    bool rebuild()
    {
        list.clear(ctl);
        // Returning true keeps the enumeration going. A false return would stop it after that
        // device.
        ctl.enumerate([this](HidDevice& device, int idx) {
            list.append(ctl, device, idx);
            return true;
        });
        // The result says whether any entry was selected, which is what the selection test
        // compares against.
        return list.selectBoard();
    }

    QStringList texts() const
    {
        QStringList result;
        for (size_t i = 0; i < list.entries().size(); ++i)
            result << list.displayText(int(i));
        return result;
    }

    // hid must be declared before ctl, because ctl is built from it and members are initialised in
    // declaration order.
    FakeHidSystem hid;
    HidCtl ctl{hid};
    DeviceList list;
};

} // namespace

class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    // The fallback name always shows both IDs as four upper-case hex digits padded with zeros. For
    // example, 0x0A5C and 0x00FF give "Device VID=0A5C PID=00FF", and 0 gives "0000".
    void fallbackName_data()
    {
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("board") << 0x0838 << 0x0438 << QByteArray("Device VID=0838 PID=0438");
        QTest::newRow("padded, capital digits") << 0x0A5C << 0x00FF << QByteArray("Device VID=0A5C PID=00FF");
        QTest::newRow("zero") << 0 << 0 << QByteArray("Device VID=0000 PID=0000");
        QTest::newRow("largest") << 0xFFFF << 0xABCD << QByteArray("Device VID=FFFF PID=ABCD");
    }
    void fallbackName()
    {
        QFETCH(int, vendorId);
        QFETCH(int, productId);
        QFETCH(QByteArray, name);
        QCOMPARE(::fallbackName(uint16_t(vendorId), uint16_t(productId)), name);
    }

    // Characters the code page cannot hold become '?'. A surrogate pair counts as one character,
    // so "a\U0001F600b" gives "a?b", while each lone surrogate gives its own '?'.
    void codePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << "Vantrel 2" << QByteArray("Vantrel 2") << "Vantrel 2";
        QTest::newRow("cyrillic") << "Пульт Ёё" << QByteArray("\xCF\xF3\xEB\xFC\xF2 \xA8\xB8") << "Пульт Ёё";
        QTest::newRow("signs") << "№ € — «»" << QByteArray("\xB9 \x88 \x97 \xAB\xBB") << "№ € — «»";
        QTest::newRow("unrepresentable") << "Gerät 中" << QByteArray("Ger?t ?") << "Ger?t ?";
        QTest::newRow("surrogate pair is one character") << "a\U0001F600b" << QByteArray("a?b") << "a?b";
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD800)) + u'x' + QChar(0xDC00) << QByteArray("?x?") << "?x?";
    }
    void codePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(toWindows1251(text.toStdU16String()), bytes);
        QCOMPARE(fromWindows1251(bytes), shown);
    }

    void everyByteRoundTrips()
    {
        QByteArray all;
        // The loop starts at 1, so the NUL byte is not part of the round trip.
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(toWindows1251(fromWindows1251(all).toStdU16String()), all);
    }

    // Entries in the system's order, under the product string or the fallback
    // name, and the board selected by the first key, else the second.
    void selection_data()
    {
        // The expected index is -1 when nothing is selected. The match is on the shown text,
        // ignoring case but with no trimming, no partial match and no look-alike letters. The
        // fallback-name key is searched through every entry first, and "Vantrel" only if that key
        // finds nothing. Within one key the upper entry wins. IDs alone do not count: 0838:0438
        // showing "Other" is not selected.
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<int>("selected");
        QTest::newRow("board without product string") << QStringList{"1:2:Mouse", "0838:0438"} << 1;
        QTest::newRow("board by product string") << QStringList{"1:2:Mouse", "5:6:Vantrel"} << 1;
        QTest::newRow("capitals") << QStringList{"1:2:VANTREL"} << 0;
        QTest::newRow("small letters") << QStringList{"1:2:device vid=0838 pid=0438"} << 0;
        QTest::newRow("leading blank") << QStringList{"1:2: Vantrel"} << -1;
        QTest::newRow("trailing blank") << QStringList{"1:2:Vantrel "} << -1;
        QTest::newRow("key as a part") << QStringList{"1:2:Vantrel board", "1:2:My Vantrel"} << -1;
        QTest::newRow("prefix of the key") << QStringList{"1:2:Vant"} << -1;
        QTest::newRow("two matches: the upper") << QStringList{"1:2:Mouse", "1:2:vantrel", "1:2:Vantrel"} << 1;
        QTest::newRow("first key after the second") << QStringList{"1:2:Vantrel", "0838:0438"} << 1;
        QTest::newRow("first key before the second") << QStringList{"0838:0438", "1:2:Vantrel"} << 0;
        QTest::newRow("board IDs, other product string") << QStringList{"0838:0438:Other"} << -1;
        QTest::newRow("cyrillic look-alike") << QStringList{"1:2:Vаntrel"} << -1;
        QTest::newRow("no board") << QStringList{"1:2:Mouse", "0A5C:00FF"} << -1;
    }
    void selection()
    {
        QFETCH(QStringList, devices);
        QFETCH(int, selected);
        Board board(devices);
        QCOMPARE(board.rebuild(), selected >= 0);
        QCOMPARE(board.list.selectedIndex(), selected);
        QCOMPARE(board.list.entries().size(), size_t(devices.size()));
        for (int i = 0; i < devices.size(); ++i) {
            const QStringList parts = devices[i].split(u':');
            // Without a product string the expected text is built from the row's IDs, upper-cased
            // and padded to four digits, so "0A5C:00FF" gives "Device VID=0A5C PID=00FF".
            QCOMPARE(board.texts()[i], parts.size() > 2 ? parts[2]
                     : QStringLiteral("Device VID=%1 PID=%2").arg(parts[0].toUpper().rightJustified(4, u'0'),
                                                                  parts[1].toUpper().rightJustified(4, u'0')));
            // Each entry here holds a claimed device, because no claim was refused.
            QVERIFY(board.list.entries()[size_t(i)].device);
        }
    }

    // Every rebuild works on fresh objects, discards the user's choice and
    // selects again; a device that cannot be made again is left out.
    void rebuildStartsAfresh()
    {
        Board board({"1:2:Mouse", "5:6:Vantrel", "3:4:Keys"});
        board.rebuild();
        // This user choice and the two device changes below must not survive the rebuild.
        board.list.select(0);
        board.hid.find("0")->product = u"Renamed";
        board.hid.find("2")->openable = false;
        QVERIFY(board.rebuild());
        // "Renamed" shows that device 0 was read afresh. Device 2, no longer openable, is left
        // out, and that is why only two entries remain.
        QCOMPARE(board.texts(), (QStringList{"Renamed", "Vantrel"}));
        QCOMPARE(board.list.selectedIndex(), 1);
        QCOMPARE(board.list.selectedDevice(), board.list.entries()[1].device);

        const uint8_t report[3] = {2, 1, 0};
        QVERIFY(board.list.selectedDevice()->writeReport(report, 3).delivered());
        // The write reaches identity "1", the Vantrel row, so the selected device is the live
        // object behind entry 1.
        QCOMPARE(board.hid.writes.back().identity, std::string("1"));
    }

    void emptyRebuild()
    {
        Board board({});
        QVERIFY(!board.rebuild());
        QCOMPARE(board.list.selectedIndex(), -1);
        QCOMPARE(board.list.selectedDevice(), nullptr);
        // On an empty list select(0) is out of range, and the index stays -1.
        board.list.select(0);
        QCOMPARE(board.list.selectedIndex(), -1);
    }

    // A refused claim leaves an entry without a device.
    void claimRefused()
    {
        Board board({"0838:0438"});
        board.rebuild();
        // Enumerating again without clearing finds the device still claimed by the first rebuild.
        // Its claim is refused, so a second entry is appended with a null device.
        board.ctl.enumerate([&](HidDevice& device, int idx) {
            board.list.append(board.ctl, device, idx);
            return true;
        });
        QCOMPARE(board.list.entries().size(), size_t(2));
        QCOMPARE(board.list.entries()[1].device, nullptr);
        board.list.select(1);
        QCOMPARE(board.list.selectedDevice(), nullptr);
        // An index past the end clears the selection to -1 and does not keep entry 1.
        board.list.select(5);
        QCOMPARE(board.list.selectedIndex(), -1);
    }

    // The code is taken as unsigned. Codes with no known text, such as 99999 or 0xFFFFFFFF, which
    // is beyond int, yield only the prefix.
    void readError_data()
    {
        QTest::addColumn<uint>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("access") << uint(EACCES) << "READ ERROR: Permission denied";
        QTest::newRow("gone") << uint(ENODEV) << "READ ERROR: No such device";
        QTest::newRow("unknown") << 99999u << "READ ERROR: ";
        QTest::newRow("beyond int") << 0xFFFFFFFFu << "READ ERROR: ";
    }
    void readError()
    {
        QFETCH(uint, error);
        QFETCH(QString, text);
        QCOMPARE(readErrorText(error), text);
    }
};

VANTREL_TEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
