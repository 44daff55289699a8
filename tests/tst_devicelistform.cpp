// SPDX-License-Identifier: MIT
#include "FormFixture.h"
#include "TestSupport.h"

#include <QListWidget>

// The device list in the main window: rebuilt on every change of the set of
// HID devices, with the board selected or the not-found message shown.
class TestDeviceListForm : public QObject {
    Q_OBJECT

    static QListWidget* list(FormFixture& f) { return f.form->findChild<QListWidget*>(QStringLiteral("DevListBox")); }

    static QStringList shown(FormFixture& f)
    {
        QStringList texts;
        for (int i = 0; i < list(f)->count(); ++i)
            texts << list(f)->item(i)->text();
        return texts;
    }

    static int selectedRow(FormFixture& f)
    {
        const auto rows = list(f)->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    static const QString NotFound;

private slots:
    void noDeviceAtStart()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.start();
        QVERIFY(shown(f).isEmpty());
        QVERIFY(catcher.boxes.isEmpty());
    }

    // Without the board every rebuild ends with the message; an empty list ends without one.
    void notFoundAtEveryRebuild()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        f.start();
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, NotFound);
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(catcher.boxes[0].buttons, 1);
        QCOMPARE(catcher.boxes[0].title, Application::title());
        QCOMPARE(selectedRow(f), -1);

        f.hid.attach(otherDevice("mouse", u"Mouse"));
        f.hid.announce();
        QCOMPARE(catcher.boxes.size(), 2);
        QCOMPARE(shown(f), (QStringList{"Keyboard", "Mouse"}));

        f.hid.detach("keyboard");
        f.hid.detach("mouse");
        f.hid.announce();
        QCOMPARE(catcher.boxes.size(), 2);
        QVERIFY(shown(f).isEmpty());
    }

    // Every rebuild selects the board again, whatever the user chose.
    void rebuildSelectsBoardAgain()
    {
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        f.hid.attach(boardDevice());
        f.start();
        QCOMPARE(selectedRow(f), 1);
        list(f)->setCurrentRow(0);
        QCOMPARE(f.form->devices().selectedIndex(), 0);

        // A notification that leaves the set of HID devices as it was changes nothing.
        f.hid.announce();
        QCOMPARE(f.form->devices().selectedIndex(), 0);

        f.hid.attach(otherDevice("mouse", u"Mouse"));
        f.hid.announce();
        QCOMPARE(shown(f), (QStringList{"Keyboard", "Vantrel", "Mouse"}));
        QCOMPARE(selectedRow(f), 1);
        QCOMPARE(f.form->devices().selectedIndex(), 1);
    }

    // The user moves the selection with the mouse or the keys but cannot
    // clear it: the next command still reaches the selected entry's device.
    void selectionKeptByStrayInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("click below the entries") << "empty";
        QTest::newRow("Ctrl+click on the selected entry") << "ctrl";
        QTest::newRow("Ctrl+Space") << "ctrl space";
        QTest::newRow("press in the entry, release below") << "drag";
    }
    void selectionKeptByStrayInput()
    {
        QFETCH(QString, input);
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        f.hid.attach(boardDevice());
        f.start();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QListWidget* box = list(f);
        QWidget* area = box->viewport();
        const QPoint board = box->visualItemRect(box->item(1)).center();
        const QPoint below(area->width() / 2, area->height() - 3);
        QVERIFY(!box->itemAt(below));
        QCOMPARE(selectedRow(f), 1);

        if (input == "empty") {
            QTest::mouseClick(area, Qt::LeftButton, {}, below);
        } else if (input == "ctrl") {
            QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, board);
        } else if (input == "ctrl space") {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space, Qt::ControlModifier);
        } else {
            QTest::mousePress(area, Qt::LeftButton, {}, board);
            QTest::mouseMove(area, below);
            QTest::mouseRelease(area, Qt::LeftButton, {}, below);
        }
        QCOMPARE(selectedRow(f), 1);
        QCOMPARE(f.form->devices().selectedIndex(), 1);
        f.click(3);
        QCOMPARE(f.hid.writes.size(), size_t(1));
        QCOMPARE(f.hid.writes[0].identity, std::string("board"));

        // Moving it still works, by mouse and by keys.
        QTest::mouseClick(area, Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        QCOMPARE(f.form->devices().selectedIndex(), 0);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(f.form->devices().selectedIndex(), 1);
    }

    // The selected board unplugged: its entry goes at once, and with other
    // devices left the message is shown.
    void boardUnplugged()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.hid.attach(boardDevice());
        f.hid.attach(otherDevice("keyboard"));
        f.start();
        QVERIFY(catcher.boxes.isEmpty());
        f.hid.detach("board");
        f.hid.announce();
        QCOMPARE(shown(f), QStringList{"Keyboard"});
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(selectedRow(f), -1);

        f.click(1);
        QVERIFY(f.hid.writes.empty());
    }

    // A device change while the message is open rebuilds the list behind it.
    void rebuildBehindMessage()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.hid.attach(otherDevice("keyboard"));
        bool nested = false;
        catcher.whileOpen = [&] {
            if (nested)
                return;
            nested = true;
            f.hid.attach(boardDevice());
            f.hid.announce();
        };
        f.start();
        QTRY_COMPARE(catcher.boxes.size(), 1);
        QCOMPARE(shown(f), (QStringList{"Keyboard", "Vantrel"}));
        QCOMPARE(selectedRow(f), 1);
        f.click(3);
        QCOMPARE(f.writtenReports(), QStringList{"02 04 00"});
    }

    // Device strings are shown as plain text, in the single-byte code page.
    void entryTexts()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        f.hid.attach(otherDevice("markup", u"<b>Board</b>"));
        f.hid.attach(otherDevice("cyrillic", u"Плата 東"));
        FakeDevice unnamed = otherDevice("unnamed", u"");
        unnamed.vendorId = 0x0A5C;
        unnamed.productId = 0x00FF;
        f.hid.attach(unnamed);
        f.start();
        QCOMPARE(shown(f), (QStringList{"<b>Board</b>", "Плата ?", "Device VID=0A5C PID=00FF"}));
    }
};

const QString TestDeviceListForm::NotFound = QStringLiteral("Устройство вывода не найдено");

VANTREL_TEST_MAIN(TestDeviceListForm)
#include "tst_devicelistform.moc"
