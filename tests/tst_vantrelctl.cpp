// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ctl/Ctl.h"
#include "devices/FakeHidSystem.h"

#include <QRegularExpression>
#include <QTextStream>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace {

// Builds a fake HID device whose node appears as /dev/fake-<identity> in listings and messages.
// The default IDs are the ones the listing shows on the marked board entry (0838:0438).
FakeDevice device(const std::string& identity, std::u16string product, uint16_t vendorId = 0x0838,
                  uint16_t productId = 0x0438)
{
    FakeDevice d;
    d.identity = identity;
    d.vendorId = vendorId;
    d.productId = productId;
    d.product = std::move(product);
    return d;
}

// One run of vantrelctl over a fake HID layer.
struct Ctl {
    // Each run gets a fresh fake HID layer, so its counters (opens, writes) cover only this
    // object's runs.
    FakeHidSystem hid;
    // Holds everything a run printed to standard output. The tests clear it themselves before a
    // second run's output is compared.
    QString out;
    QString err;

    // Runs the command line against the fake layer and returns the exit status as an int, so it
    // can be compared with the Ctl* status values.
    int run(const QStringList& arguments)
    {
        // The streams are destroyed, and so flushed, when run returns, so out and err hold the
        // full text by the time a test reads them.
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        return runCtl(arguments, hid, outStream, errStream);
    }
    // Every report written, as (device identity, bytes).
    QList<QPair<QString, QByteArray>> written() const
    {
        // Converts each recorded write's byte vector into a QByteArray paired with its identity.
        // This lets a whole run be compared in one QCOMPARE against a Written list.
        QList<QPair<QString, QByteArray>> result;
        for (const FakeWrite& write : hid.writes)
            result.append({QString::fromStdString(write.identity),
                           QByteArray(reinterpret_cast<const char*>(write.bytes.data()), qsizetype(write.bytes.size()))});
        return result;
    }
};

using Written = QList<QPair<QString, QByteArray>>;

} // namespace

// Drives runCtl through the Ctl helper, checking exit status, the exact reports written per
// device, and the text on both streams for each command-line case.
class TestVantrelCtl : public QObject {
    Q_OBJECT
private slots:
    // A wrong command line is refused before any device is opened.
    void badCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The message column is matched with contains, so each row gives only the distinctive
        // fragment of the error line.
        QTest::newRow("nothing") << QStringList() << "no command given";
        QTest::newRow("unknown command") << QStringList{"blink", "3"} << "unknown command 'blink'";
        QTest::newRow("on without port") << QStringList{"on"} << "'on' needs at least one port";
        QTest::newRow("port 0") << QStringList{"on", "0"} << "'0' is not a port";
        QTest::newRow("port 9") << QStringList{"off", "9"} << "'9' is not a port";
        QTest::newRow("negative port") << QStringList{"on", "-1"} << "'-1' is not a port";
        QTest::newRow("word for a port") << QStringList{"on", "three"} << "'three' is not a port";
        QTest::newRow("fraction for a port") << QStringList{"off", "1.5"} << "'1.5' is not a port";
        // 4294967299 is 2^32 + 3, so a parse that kept only 32 bits would read port 3. The row
        // expects the argument refused as a whole.
        QTest::newRow("huge port") << QStringList{"on", "4294967299"} << "'4294967299' is not a port";
        // Validation covers every port before anything is sent, so the earlier good port 3
        // produces no write either.
        QTest::newRow("good port, then a bad one") << QStringList{"on", "3", "9"} << "'9' is not a port";
        QTest::newRow("pulse without time") << QStringList{"pulse", "3"} << "'pulse' needs a port and a time";
        // Because the match is by contains, this shorter text also matches a message that
        // continues after "a port".
        QTest::newRow("pulse, extra argument") << QStringList{"pulse", "3", "1", "2"} << "'pulse' needs a port";
        QTest::newRow("pulse port 9") << QStringList{"pulse", "9", "1"} << "'9' is not a port";
        QTest::newRow("negative time") << QStringList{"pulse", "3", "-1"} << "'-1' is not a time";
        QTest::newRow("word for a time") << QStringList{"pulse", "3", "soon"} << "'soon' is not a time";
        QTest::newRow("inf") << QStringList{"pulse", "3", "inf"} << "'inf' is not a time";
        QTest::newRow("nan") << QStringList{"pulse", "3", "nan"} << "'nan' is not a time";
        QTest::newRow("exponent") << QStringList{"pulse", "3", "1e3"} << "'1e3' is not a time";
        // A day is 86400 seconds, so half a second more is refused while the tests elsewhere
        // accept smaller times.
        QTest::newRow("more than a day") << QStringList{"pulse", "3", "86400.5"} << "'86400.5' is not a time";
        // The 400-digit argument is not spelled out in the expected text; only the common tail is
        // matched.
        QTest::newRow("absurd time") << QStringList{"pulse", "3", QString(400, u'9')} << "is not a time";
        QTest::newRow("reset with argument") << QStringList{"reset", "1"} << "'reset' takes no arguments";
        QTest::newRow("list with argument") << QStringList{"list", "all"} << "'list' takes no arguments";
        QTest::newRow("unknown option") << QStringList{"--force", "on", "1"} << "unknown option '--force'";
        QTest::newRow("unknown option after command") << QStringList{"on", "1", "-x"} << "unknown option '-x'";
        QTest::newRow("device without value") << QStringList{"on", "1", "--device"} << "--device needs";
        QTest::newRow("device empty") << QStringList{"--device=", "on", "1"} << "--device needs";
        QTest::newRow("device twice") << QStringList{"--device", "a", "--device", "b", "on", "1"}
                                      << "--device is given more than once";
        // After "--" every word is positional, so "--help" is taken as a command name, not as the
        // help option.
        QTest::newRow("option after --") << QStringList{"--", "--help"} << "unknown command '--help'";
    }
    void badCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Ctl ctl;
        // A board is attached, so a zero opens count proves the refusal happens before any device
        // is touched, not for lack of a device.
        ctl.hid.attach(device("board", u"Vantrel"));
        QCOMPARE(ctl.run(arguments), int(CtlUsage));
        QCOMPARE(ctl.hid.opens, 0);
        QVERIFY(ctl.hid.writes.empty());
        QVERIFY(ctl.out.isEmpty());
        QVERIFY2(ctl.err.startsWith(QStringLiteral("vantrelctl: ")) && ctl.err.contains(message), qPrintable(ctl.err));
        // Besides the one-line error, standard error must also carry the usage text on its own
        // line.
        QVERIFY(ctl.err.contains(QStringLiteral("\nusage: vantrelctl ")));
    }

    // Exactly the window's reports, in the order given, at the declared length.
    void reports_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<QByteArray>>("expected");
        // The first byte is 2 for on, 3 for off and 4 for reset; port n sets bit 1 << (n - 1). For
        // example, port 3 gives 0x04, port 8 gives 0x80, port 5 gives 0x10.
        QTest::newRow("on") << QStringList{"on", "3"} << 3 << QList<QByteArray>{bytes({2, 0x04, 0})};
        QTest::newRow("on, several, in order")
            << QStringList{"on", "8", "1", "5", "1"} << 3
            << QList<QByteArray>{bytes({2, 0x80, 0}), bytes({2, 0x01, 0}), bytes({2, 0x10, 0}), bytes({2, 0x01, 0})};
        QTest::newRow("off") << QStringList{"off", "5", "2"} << 3
                             << QList<QByteArray>{bytes({3, 0x10, 0}), bytes({3, 0x02, 0})};
        QTest::newRow("reset") << QStringList{"reset"} << 3 << QList<QByteArray>{bytes({4, 0x4D, 0})};
        // A zero-second pulse still sends both the on and the off report for port 7 (bit 0x40).
        QTest::newRow("pulse 0") << QStringList{"pulse", "7", "0"} << 3
                                 << QList<QByteArray>{bytes({2, 0x40, 0}), bytes({3, 0x40, 0})};
        // The report is padded with zeros to the device's declared output length, here 9 bytes
        // instead of 3.
        QTest::newRow("declared length 9") << QStringList{"on", "2"} << 9
                                           << QList<QByteArray>{bytes({2, 0x02, 0, 0, 0, 0, 0, 0, 0})};
        // Options may stand between positional arguments; the --device node given here is the
        // board's own.
        QTest::newRow("options anywhere") << QStringList{"off", "--device=/dev/fake-board", "4"} << 3
                                          << QList<QByteArray>{bytes({3, 0x08, 0})};
        QTest::newRow("after --") << QStringList{"--", "on", "6"} << 3 << QList<QByteArray>{bytes({2, 0x20, 0})};
    }
    void reports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, length);
        QFETCH(QList<QByteArray>, expected);
        Ctl ctl;
        // A keypad with other IDs comes first, so the test also checks that every report goes to
        // "board" and none to the first device found.
        ctl.hid.attach(device("keypad", u"Keypad", 0x046d, 0xc31c));
        // attach returns a reference to the stored device, so the length set here is the one the
        // run sees.
        ctl.hid.attach(device("board", u"Vantrel")).outputLength = uint16_t(length);
        QCOMPARE(ctl.run(arguments), int(CtlDone));
        Written expectedWrites;
        for (const QByteArray& report : expected)
            expectedWrites.append({QStringLiteral("board"), report});
        QCOMPARE(ctl.written(), expectedWrites);
        QVERIFY(ctl.out.isEmpty());
        QVERIFY2(ctl.err.isEmpty(), qPrintable(ctl.err));
    }

    // Help and version go to standard output and open nothing.
    void helpAndVersion()
    {
        Ctl ctl;
        // --help wins even over an invalid port 9: the status is CtlDone, not CtlUsage.
        QCOMPARE(ctl.run({"on", "9", "--help"}), int(CtlDone));
        QVERIFY(ctl.out.startsWith(QStringLiteral("usage: vantrelctl ")));
        ctl.out.clear();
        QCOMPARE(ctl.run({"--version"}), int(CtlDone));
        // VANTREL_VERSION must expand to a string literal for this concatenation to compile.
        QCOMPARE(ctl.out, QStringLiteral("vantrelctl " VANTREL_VERSION "\n"));
        QCOMPARE(ctl.hid.opens, 0);
        QVERIFY(ctl.err.isEmpty());
    }

    // When a report does not reach the board, the status is 1 and standard
    // error says why; the reports after it are not sent.
    void notDelivered_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The setup column selects the fake layer's state in notDelivered. "none" attaches nothing
        // at all.
        QTest::newRow("no HID device") << "none" << QStringList{"on", "1"} << "vantrelctl: no HID device found\n";
        QTest::newRow("HID layer unavailable") << "unavailable" << QStringList{"reset"}
                                               << "vantrelctl: no HID device found\n";
        // The count in the message is 1 because only the keypad is attached.
        QTest::newRow("no board") << "keypad" << QStringList{"on", "1"}
                                  << "vantrelctl: none of the 1 HID devices is the output board "
                                     "(see 'vantrelctl list'; choose one with --device)\n";
        // Rows ending in ": " fix only the prefix, since the text after it is not compared. The
        // no-access row checks its hint separately below.
        QTest::newRow("no access") << "no access" << QStringList{"on", "1", "2"}
                                   << "vantrelctl: port 1 not switched on: no write access to /dev/fake-board: ";
        QTest::newRow("failed write") << "failing" << QStringList{"off", "4", "5"}
                                      << "vantrelctl: port 4 not switched off: writing to /dev/fake-board failed: "
                                         "Broken pipe\n";
        QTest::newRow("failed reset") << "failing" << QStringList{"reset"}
                                      << "vantrelctl: reset not sent: writing to /dev/fake-board failed: Broken pipe\n";
        QTest::newRow("failed pulse") << "failing" << QStringList{"pulse", "1", "5"}
                                      << "vantrelctl: port 1 not switched on: writing to /dev/fake-board failed: ";
        QTest::newRow("unknown --device") << "keypad" << QStringList{"--device", "/dev/hidraw9", "on", "1"}
                                          << "vantrelctl: no HID device at '/dev/hidraw9' (see 'vantrelctl list')\n";
    }
    void notDelivered()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Ctl ctl;
        // "unavailable" still attaches a board, so the failure is attributed to the layer itself,
        // not to an empty device list.
        if (setup == QLatin1String("unavailable"))
            ctl.hid.available = false;
        if (setup == QLatin1String("keypad"))
            ctl.hid.attach(device("keypad", u"Keypad", 0x046d, 0xc31c));
        if (setup == QLatin1String("unavailable") || setup == QLatin1String("no access")
            || setup == QLatin1String("failing")) {
            FakeDevice& board = ctl.hid.attach(device("board", u"Vantrel"));
            // readWrite false is what the listing shows as no-access.
            board.readWrite = setup != QLatin1String("no access");
            board.failWrites = setup == QLatin1String("failing");
            board.writeError = EPIPE;
        }
        QCOMPARE(ctl.run(arguments), int(CtlNotDelivered));
        // Even in the failing rows no write is recorded: the first failure stops the run, so port
        // 5 and the pulse's off report are never attempted.
        QVERIFY(ctl.hid.writes.empty());
        QVERIFY(ctl.out.isEmpty());
        QVERIFY2(ctl.err.startsWith(message), qPrintable(ctl.err));
        // Exactly one newline: the udev hint for the no-access case must sit on the same line as
        // the error.
        QCOMPARE(ctl.err.count(u'\n'), 1);
        if (setup == QLatin1String("no access"))
            QVERIFY(ctl.err.contains(QStringLiteral("udev rule")) && ctl.err.contains(QStringLiteral("GROUP=")));
    }

    // --device picks a board other than the automatic choice, by its node or
    // by its USB port path; a port path shared by two devices names neither.
    void deviceChoice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("chosen");
        // The device without a product string is the board by its IDs, and
        // that key wins over "Vantrel", as in the window.
        QTest::newRow("automatic: the board by its IDs") << QStringList{"on", "1"} << "other";
        QTest::newRow("by node") << QStringList{"--device", "/dev/fake-second", "on", "1"} << "second";
        QTest::newRow("by port path") << QStringList{"--device=pci-0000:00:14.0-usb-0:3:1.0", "on", "1"} << "second";
        QTest::newRow("another device by node") << QStringList{"--device", "/dev/fake-keypad", "on", "1"} << "keypad";
        QTest::newRow("shared port path") << QStringList{"--device", "pci-0000:00:14.0-usb-0:4:1.0", "on", "1"} << "";
    }
    void deviceChoice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, chosen);
        Ctl ctl;
        // The keypad and "other" share the port path ending in usb-0:4, which is what makes the
        // last row ambiguous.
        ctl.hid.attach(device("keypad", u"Keypad", 0x046d, 0xc31c)).portPath = "pci-0000:00:14.0-usb-0:4:1.0";
        ctl.hid.attach(device("first", u"Vantrel")).portPath = "pci-0000:00:14.0-usb-0:2:1.0";
        ctl.hid.attach(device("second", u"Vantrel")).portPath = "pci-0000:00:14.0-usb-0:3:1.0";
        // This device has no product string but carries the board IDs. The automatic choice takes
        // it over "first" and "second", which only carry the name "Vantrel".
        ctl.hid.attach(device("other", u"")).portPath = "pci-0000:00:14.0-usb-0:4:1.0";
        // An empty chosen column marks a row whose --device names more than one device and must be
        // refused without writing.
        if (chosen.isEmpty()) {
            QCOMPARE(ctl.run(arguments), int(CtlNotDelivered));
            QVERIFY(ctl.hid.writes.empty());
            QVERIFY2(ctl.err.contains(QStringLiteral("names more than one HID device")), qPrintable(ctl.err));
            return;
        }
        QCOMPARE(ctl.run(arguments), int(CtlDone));
        // "on 1" is the report 2, 0x01, 0, and it must reach only the chosen device.
        QCOMPARE(ctl.written(), (Written{{chosen, bytes({2, 0x01, 0})}}));
    }

    // One line per device, whatever its product string holds; the mark on
    // the entry that commands go to.
    void listing()
    {
        Ctl ctl;
        FakeDevice keypad = device("keypad", u"Keypad", 0x046d, 0xc31c);
        keypad.readWrite = false;
        ctl.hid.attach(keypad);
        ctl.hid.attach(device("hostile", u"Evil\nboard\t\x1b[31m\\ \u2028\u0085 end", 0x1234, 0xabcd)).portPath =
            "pci-0000:00:14.0-usb-0:5:1.0";
        ctl.hid.attach(device("board", u"Vantrel")).portPath = "pci-0000:00:14.0-usb-0:2:1.0";
        // An empty product string is listed as "Device VID=… PID=…" with upper-case hex, while the
        // ID column stays lower-case.
        ctl.hid.attach(device("plain", u"", 0x0a5c, 0x00ff));
        ctl.hid.attach(device("cyrillic", u"Реле \U0001F50C", 0x16c0, 0x05df));
        QCOMPARE(ctl.run({"list"}), int(CtlDone));
        // A missing port path is printed as "-". The "*" mark falls on the board the commands
        // would use by default.
        const QString expected = QStringLiteral(
            "- /dev/fake-keypad - 046d:c31c no-access Keypad\n"
            "- /dev/fake-hostile pci-0000:00:14.0-usb-0:5:1.0 1234:abcd writable "
            "Evil\\x0Aboard\\x09\\x1B[31m\\\\ \\u2028\\x85 end\n"
            "* /dev/fake-board pci-0000:00:14.0-usb-0:2:1.0 0838:0438 writable Vantrel\n"
            "- /dev/fake-plain - 0a5c:00ff writable Device VID=0A5C PID=00FF\n"
            "- /dev/fake-cyrillic - 16c0:05df writable Реле \U0001F50C\n");
        QCOMPARE(ctl.out, expected);
        QVERIFY(ctl.err.isEmpty());
        QVERIFY(ctl.hid.writes.empty());

        // With --device the mark follows the choice.
        ctl.out.clear();
        QCOMPARE(ctl.run({"list", "--device", "/dev/fake-plain"}), int(CtlDone));
        // Exactly one line carries the mark, and with --device it is the named device even though
        // that device is not a board.
        QCOMPARE(ctl.out.split(u'\n').filter(QRegularExpression(QStringLiteral("^\\*"))),
                 QStringList{"* /dev/fake-plain - 0a5c:00ff writable Device VID=0A5C PID=00FF"});
    }

    // The pulse keeps the port on for at least the time given, on the
    // monotonic clock.
    void pulseWaits()
    {
        Ctl ctl;
        ctl.hid.attach(device("board", u"Vantrel"));
        QCOMPARE(ctl.run({"pulse", "2", "0.25"}), int(CtlDone));
        QCOMPARE(ctl.written(), (Written{{"board", bytes({2, 0x02, 0})}, {"board", bytes({3, 0x02, 0})}}));
        // The fake stamps each write with its time, so the gap between the on and off reports
        // measures the wait: at least 250 ms for 0.25.
        QVERIFY(ctl.hid.writes[1].at - ctl.hid.writes[0].at >= std::chrono::milliseconds(250));
    }

    // SIGINT or SIGTERM during the wait switches the port off at once; the
    // status tells which signal ended the program.
    void pulseStoppedBySignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void pulseStoppedBySignal()
    {
        QFETCH(int, signal);
        Ctl ctl;
        ctl.hid.attach(device("board", u"Vantrel"));
        // Held back here until the pulse waits for it, however late the
        // pulse comes to that.
        sigset_t held;
        // The signal is blocked in this thread before the sender starts. The pthread_kill then
        // stays pending instead of running the default action, which would end the whole test
        // process.
        sigemptyset(&held);
        sigaddset(&held, signal);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &held, &previous);
        const pthread_t self = pthread_self();
        // The sender waits 200 ms so that, in the usual case, the signal arrives while the
        // 600-second pulse is already waiting.
        std::thread sender([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pthread_kill(self, signal);
        });
        const auto started = std::chrono::steady_clock::now();
        const int status = ctl.run({"pulse", "4", "600"});
        sender.join();
        // The previous mask is restored only after join, so no copy of the signal can be delivered
        // unblocked while the run is still going.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // The status follows the shell convention 128 + signal number; for example SIGTERM (15)
        // gives 143.
        QCOMPARE(status, 128 + signal);
        // Ending well before 600 seconds proves the wait was cut short rather than completed.
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(600));
        // Port 4 is bit 0x08; the off report is still sent after the signal.
        QCOMPARE(ctl.written(), (Written{{"board", bytes({2, 0x08, 0})}, {"board", bytes({3, 0x08, 0})}}));
        QCOMPARE(ctl.err, QStringLiteral("vantrelctl: stopped by %1; port 4 switched off\n")
                              .arg(signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    }
};

VANTREL_TEST_MAIN(TestVantrelCtl)
#include "tst_vantrelctl.moc"
