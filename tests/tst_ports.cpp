// SPDX-License-Identifier: MIT
#include "FormFixture.h"
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "widgets/PowerButton.h"
#include "widgets/StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <stdexcept>

// Builds a TForm1 through FormFixture against fake HID devices. It checks the reports written,
// given as hex bytes, and the buttons, timers and status panels. In the reports seen here the
// first byte is 02 to switch a port on, 03 to switch it off and 04 to reset, and the second byte
// holds the port's mask: port 5 switches on with "02 10 00".
class TestPorts : public QObject {
    Q_OBJECT

    static void trigger(TForm1& form, const char* action)
    {
        // Actions are looked up by object name, such as "AResetPort" or "AReadPort".
        form.findChild<QAction*>(QLatin1String(action))->trigger();
    }

    // The third status panel: why the last command did not reach the board.
    static QString failure(FormFixture& f)
    {
        return f.form->findChild<StatusBar*>(QStringLiteral("StatusBar1"))->panelText(2);
    }

private slots:
    // Every switch sends its port's mask; the panel follows the button.
    void switchReports_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        // One row per port. The mask goes in as two lowercase hexadecimal digits with a leading
        // zero, so port 5 gives "02 10 00" and "03 10 00".
        for (int port = 1; port <= PortCount; ++port)
            QTest::addRow("port %d", port) << port << QStringLiteral("02 %1 00").arg(portMask(port), 2, 16, QChar(u'0'))
                                           << QStringLiteral("03 %1 00").arg(portMask(port), 2, 16, QChar(u'0'));
    }
    void switchReports()
    {
        QFETCH(int, port);
        QFETCH(QString, on);
        QFETCH(QString, off);
        FormFixture f;
        // The device is attached before start(), so it is in the list and selected when the form
        // starts.
        f.hid.attach(boardDevice());
        f.start();

        f.click(port);
        QCOMPARE(f.writtenReports(), QStringList{on});
        QVERIFY(f.button(port)->active());
        QCOMPARE(f.button(port)->caption(), QStringLiteral("Вкл."));
        QVERIFY(f.button(port)->isEnabled());
        // With the port's auto-off box left unchecked, switching on starts no countdown and leaves
        // the button usable.
        QVERIFY(!f.timer(port)->isActive());

        f.click(port);
        QCOMPARE(f.writtenReports(), (QStringList{on, off}));
        QVERIFY(!f.button(port)->active());
        QCOMPARE(f.button(port)->caption(), QStringLiteral("Выкл."));
    }

    // The device's own declared length is written; bytes after the third are zero.
    void reportLength_data()
    {
        QTest::addColumn<int>("declared");
        QTest::newRow("none") << 0;
        QTest::newRow("report ID only") << 1;
        QTest::newRow("board") << 3;
        QTest::newRow("nine") << 9;
        QTest::newRow("full") << 65;
        QTest::newRow("beyond 65") << 100;
    }
    void reportLength()
    {
        QFETCH(int, declared);
        FormFixture f;
        FakeDevice board = boardDevice();
        // The length the device declares for its output reports sets the size of each write,
        // whatever the three bytes the board needs: with 1 only 0x02 goes out, and with 100 the
        // write holds 100 bytes.
        board.outputLength = uint16_t(declared);
        f.hid.attach(board);
        f.start();

        f.click(5);
        QCOMPARE(f.hid.writes.size(), size_t(1));
        const auto& bytes = f.hid.writes[0].bytes;
        QCOMPARE(int(bytes.size()), declared);
        const uint8_t defined[] = {0x02, 0x10, 0x00};
        // Bytes past the third are zero. A declared length under 3 cuts the defined bytes short.
        for (int i = 0; i < declared; ++i)
            QCOMPARE(bytes[size_t(i)], i < 3 ? defined[i] : uint8_t(0));
    }

    void reset()
    {
        FormFixture f;
        f.hid.attach(boardDevice());
        f.start();
        f.click(2);
        f.click(7);
        // Clearing the log leaves only the reset's report to compare.
        f.hid.writes.clear();

        trigger(*f.form, "AResetPort");
        // The reset is one fixed report, whatever ports were on, and it shows every button off.
        QCOMPARE(f.writtenReports(), QStringList{"04 4d 00"});
        for (int port = 1; port <= PortCount; ++port) {
            QVERIFY(!f.button(port)->active());
            QCOMPARE(f.button(port)->caption(), QStringLiteral("Выкл."));
        }
    }

    // The count shows T, T-1, ..., 0; the tick that shows 0 (or less) switches the port off.
    void countdown_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<QStringList>("labels");
        // The length of the label list is the number of ticks. "three" takes four ticks: they show
        // 3, 2 and 1, and the fourth switches the port off. A time of 0 or below switches the port
        // off on the first tick.
        QTest::newRow("three") << 3 << QStringList{"3", "2", "1", "0"};
        QTest::newRow("zero") << 0 << QStringList{"0"};
        QTest::newRow("negative") << -7 << QStringList{"-7"};
    }
    void countdown()
    {
        QFETCH(int, time);
        QFETCH(QStringList, labels);
        FormFixture f;
        f.hid.attach(boardDevice());
        f.start();
        // PortTime is global and indexed from 1. It is set before the click because the countdown
        // keeps the time it starts with.
        PortTime[1] = time;
        // Only a checked box starts a countdown.
        f.checkBox(1)->setChecked(true);

        f.click(1);
        QCOMPARE(f.writtenReports(), QStringList{"02 01 00"});
        QVERIFY(f.timer(1)->isActive());
        // The button is disabled while the count runs, so the port cannot be switched by hand.
        QVERIFY(!f.button(1)->isEnabled());
        QCOMPARE(f.timer(1)->interval(), 1000);
        QCOMPARE(f.timer(1)->timerType(), Qt::PreciseTimer);

        // The button is locked: a click changes nothing.
        f.click(1);
        QVERIFY(f.button(1)->active());

        // TimerTimer() is called directly for each tick instead of waiting on the one-second
        // timer. Before every tick only the switch-on report has been written, so no report goes
        // out early.
        for (int tick = 0; tick < labels.size(); ++tick) {
            QCOMPARE(f.hid.writes.size(), size_t(1));
            f.form->TimerTimer(1);
            // The last tick clears the label, so its entry in the list is never compared.
            if (tick + 1 < labels.size())
                QCOMPARE(f.countdown(1)->text(), labels[tick]);
        }
        QCOMPARE(f.writtenReports(), (QStringList{"02 01 00", "03 01 00"}));
        QVERIFY(!f.timer(1)->isActive());
        QVERIFY(f.button(1)->isEnabled());
        QVERIFY(!f.button(1)->active());
        QCOMPARE(f.button(1)->caption(), QStringLiteral("Выкл."));
        QCOMPARE(f.countdown(1)->text(), QString());
    }

    // A running countdown keeps what it started with.
    void countdownIgnoresLaterChanges()
    {
        FormFixture f;
        f.hid.attach(boardDevice());
        f.start();
        PortTime[4] = 2;
        f.checkBox(4)->setChecked(true);
        f.click(4);

        // Unchecking the box and raising the time after the start change nothing. Time 2 still
        // takes three ticks, and the third writes port 4's "03 08 00".
        f.checkBox(4)->setChecked(false);
        PortTime[4] = 100;
        f.form->TimerTimer(4);
        f.form->TimerTimer(4);
        QCOMPARE(f.hid.writes.size(), size_t(1));
        f.form->TimerTimer(4);
        QCOMPARE(f.writtenReports().last(), QStringLiteral("03 08 00"));
        QVERIFY(f.button(4)->isEnabled());
    }

    // Reset during a countdown shows the port off, but the count goes on and
    // its expiry still sends the port's own switch-off report.
    void resetDuringCountdown()
    {
        FormFixture f;
        f.hid.attach(boardDevice());
        f.start();
        PortTime[6] = 1;
        f.checkBox(6)->setChecked(true);
        f.click(6);
        // One tick with a time of 1 leaves "1" on the label.
        f.form->TimerTimer(6);

        trigger(*f.form, "AResetPort");
        QVERIFY(!f.button(6)->active());
        QCOMPARE(f.button(6)->caption(), QStringLiteral("Выкл."));
        // The reset shows the port off but leaves it locked and counting.
        QVERIFY(!f.button(6)->isEnabled());
        QVERIFY(f.timer(6)->isActive());
        QCOMPARE(f.countdown(6)->text(), QStringLiteral("1"));

        f.form->TimerTimer(6);
        QCOMPARE(f.countdown(6)->text(), QString());
        // The reset's report lies between the switch-on and the switch-off sent when the count
        // expires.
        QCOMPARE(f.writtenReports(), (QStringList{"02 20 00", "04 4d 00", "03 20 00"}));
        QVERIFY(f.button(6)->isEnabled());
        QVERIFY(!f.timer(6)->isActive());
    }

    // The read action shows the ports recorded as on, unless the selected
    // device cannot be written.
    void readPortState_data()
    {
        QTest::addColumn<bool>("withBoard");
        QTest::addColumn<bool>("readWrite");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("shownOn");
        // The state is a bit mask with port 1 in bit 0, so 0x85 shows ports 1, 3 and 8 on. With no
        // device at all the state is still shown. A selected board that cannot be written shows
        // nothing on, even for 0xFF.
        QTest::newRow("empty list") << false << true << 0x85 << QList<int>{1, 3, 8};
        QTest::newRow("board") << true << true << 0x02 << QList<int>{2};
        QTest::newRow("no access") << true << false << 0xFF << QList<int>{};
        QTest::newRow("state 0") << true << true << 0 << QList<int>{};
        // Only the low byte of the state counts: 0x100 shows every port off.
        QTest::newRow("only low byte counts") << false << true << 0x100 << QList<int>{};
    }
    void readPortState()
    {
        QFETCH(bool, withBoard);
        QFETCH(bool, readWrite);
        QFETCH(int, state);
        QFETCH(QList<int>, shownOn);
        FormFixture f;
        if (withBoard) {
            FakeDevice board = boardDevice();
            board.readWrite = readWrite;
            f.hid.attach(board);
        }
        f.start();
        // PortState is set after start(), and the read action takes it from there rather than from
        // the fake device.
        PortState = state;

        trigger(*f.form, "AReadPort");
        for (int port = 1; port <= PortCount; ++port) {
            QCOMPARE(f.button(port)->active(), shownOn.contains(port));
            QCOMPARE(f.button(port)->caption(), shownOn.contains(port) ? QStringLiteral("Вкл.") : QStringLiteral("Выкл."));
        }
        // The read action only changes the panel: it writes nothing and starts no countdown.
        QVERIFY(f.hid.writes.empty());
        for (int port = 1; port <= PortCount; ++port)
            QVERIFY(!f.timer(port)->isActive());
    }

    // The read action brings a counting port shown off back to on, still locked.
    void readDuringCountdown()
    {
        FormFixture f;
        // No device is attached here, yet the countdown runs all the same.
        f.start();
        PortTime[3] = 5;
        f.checkBox(3)->setChecked(true);
        f.click(3);
        trigger(*f.form, "AResetPort");
        // 0x04 marks port 3 on.
        PortState = 0x04;

        trigger(*f.form, "AReadPort");
        QVERIFY(f.button(3)->active());
        QCOMPARE(f.button(3)->caption(), QStringLiteral("Вкл."));
        QVERIFY(!f.button(3)->isEnabled());
        QVERIFY(f.timer(3)->isActive());
    }

    // Without a device every command still changes the panels and writes nothing.
    void withoutDevice_data()
    {
        QTest::addColumn<bool>("otherDevicePresent");
        QTest::newRow("empty list") << false;
        QTest::newRow("nothing selected") << true;
    }
    void withoutDevice()
    {
        QFETCH(bool, otherDevicePresent);
        MessageBoxCatcher catcher;
        FormFixture f;
        if (otherDevicePresent)
            f.hid.attach(otherDevice("keyboard"));
        f.start();
        // In one row the keyboard is listed but nothing is selected; in the other the list is
        // empty. In both, commands have nowhere to go.
        QCOMPARE(f.form->devices().entries().size(), size_t(otherDevicePresent ? 1 : 0));

        f.click(8);
        QVERIFY(f.button(8)->active());
        QCOMPARE(f.button(8)->caption(), QStringLiteral("Вкл."));
        // The third panel names the missing device, while the button has switched all the same.
        QCOMPARE(failure(f), QStringLiteral("Нет устройства"));
        f.click(8);
        trigger(*f.form, "AResetPort");
        // ReportWrite() returns false when nothing was written. Its arguments are the bytes of
        // port 1's switch-on report.
        QVERIFY(!f.form->ReportWrite(2, 1, 0));
        QVERIFY(f.hid.writes.empty());
        // A message box appears only in the row where another device is listed, and then exactly
        // one.
        QVERIFY(catcher.boxes.size() == (otherDevicePresent ? 1 : 0));
    }

    // A refused or failing write changes the panel all the same, opens no
    // message, and the status bar gives the system's reason until a report
    // gets through.
    void failedWrite()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        FakeDevice board = boardDevice();
        board.failWrites = true;
        // Every write fails with EPIPE, whose system message is the "Broken pipe" expected in the
        // panel.
        board.writeError = EPIPE;
        f.hid.attach(board);
        f.start();
        QVERIFY(failure(f).isEmpty());
        QVERIFY(!f.form->ReportWrite(2, 1, 0));
        QCOMPARE(failure(f), QStringLiteral("Ошибка записи: Broken pipe"));
        f.click(1);
        QVERIFY(f.button(1)->active());
        QCOMPARE(f.button(1)->caption(), QStringLiteral("Вкл."));
        // Failed writes are not recorded in the fake's log.
        QVERIFY(f.hid.writes.empty());
        QVERIFY(catcher.boxes.isEmpty());

        // The fake device is changed in place through find(), so the form keeps using the same
        // entry. The second click on port 1 switches it off and clears the panel.
        f.hid.find("board")->failWrites = false;
        f.click(1);
        QCOMPARE(f.writtenReports(), QStringList{"03 01 00"});
        QVERIFY(failure(f).isEmpty());
    }

    // A board without access is named as soon as it is selected; once its
    // node is made writable, the next command reaches it without re-plugging.
    void boardWithoutAccess()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        FakeDevice board = boardDevice();
        board.readWrite = false;
        f.hid.attach(board);
        f.start();
        const QString noAccess = QStringLiteral("Нет доступа к /dev/fake-board");
        // The board, listed second, is selected at start, and the panel names its node at once.
        QCOMPARE(failure(f), noAccess);
        f.click(2);
        QVERIFY(f.button(2)->active());
        QCOMPARE(failure(f), noAccess);

        auto* list = f.form->findChild<QListWidget*>(QStringLiteral("DevListBox"));
        // Selecting the keyboard clears the panel, and selecting the board again brings the
        // message back.
        list->setCurrentRow(0);
        QVERIFY(failure(f).isEmpty());
        list->setCurrentRow(1);
        QCOMPARE(failure(f), noAccess);

        // Making the node writable in place is enough: the next click, port 2's switch-off,
        // reaches the board.
        f.hid.find("board")->readWrite = true;
        f.click(2);
        QCOMPARE(f.writtenReports(), QStringList{"03 02 00"});
        QVERIFY(failure(f).isEmpty());
        QVERIFY(catcher.boxes.isEmpty());
    }

    // The next report goes to whatever entry the user selected.
    void userSelectionReceivesReports()
    {
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        f.hid.attach(boardDevice());
        f.start();
        // The board is selected at start although the keyboard comes first in the list.
        QCOMPARE(f.form->devices().selectedIndex(), 1);

        auto* list = f.form->findChild<QListWidget*>(QStringLiteral("DevListBox"));
        list->setCurrentRow(0);
        f.click(1);
        QCOMPARE(f.hid.writes.size(), size_t(1));
        // The report went to the keyboard's entry.
        QCOMPARE(f.hid.writes[0].identity, std::string("keyboard"));
    }

    void checkBoxCaption()
    {
        FormFixture f;
        f.start();
        // The box's caption follows its state, using the same words as the buttons.
        f.checkBox(2)->click();
        QCOMPARE(f.checkBox(2)->text(), QStringLiteral("Вкл."));
        f.checkBox(2)->click();
        QCOMPARE(f.checkBox(2)->text(), QStringLiteral("Выкл."));
    }

    // The port state is the value of an input report's last data byte.
    void showRead()
    {
        FormFixture f;
        f.start();
        const uint8_t data[] = {7, 200, 5};
        // The last of the given bytes sets PortState: 5 with a length of 3, and 200 with a length
        // of 2.
        f.form->ShowRead(nullptr, 1, data, 3);
        QCOMPARE(PortState, 5);
        f.form->ShowRead(nullptr, 1, data, 2);
        QCOMPARE(PortState, 200);
        try {
            // With no data byte the call throws runtime_error, and PortState keeps 200.
            f.form->ShowRead(nullptr, 1, data, 0);
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("'' is not a valid integer value"));
        }
        QCOMPARE(PortState, 200);
    }
};

VANTREL_TEST_MAIN(TestPorts)
#include "tst_ports.moc"
