// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "settings/U_Time.h"
#include "widgets/NumericEdit.h"
#include "widgets/Placement.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

class TestTimerDialog : public QObject {
    Q_OBJECT

    const PerPort<int32_t> times{{11, 22, 33, 44, 55, 66, 77, 88}};
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TPTime> dialog;

    static QRadioButton* item(QWidget* dialog, int port)
    {
        for (auto* button : dialog->findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))->findChildren<QRadioButton*>()) {
            if (button->text() == QString::number(port))
                return button;
        }
        return nullptr;
    }
    static NumericEdit* edit(QWidget* dialog)
    {
        return dialog->findChild<NumericEdit*>(QStringLiteral("JvValidateEdit1"));
    }
    static QPushButton* button(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QPushButton*>(QLatin1String(name));
    }
    static int checkedPort(QWidget* dialog)
    {
        for (int port = 1; port <= PortCount; ++port) {
            if (item(dialog, port)->isChecked())
                return port;
        }
        return 0;
    }

    // Opens a fresh dialog, not modally, and waits until it is active.
    void open()
    {
        dialog = std::make_unique<TPTime>(mainWindow.get());
        dialog->show();
        // A window counts as active already while its transient parent is.
        QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
    }
    // Clicks the item of `port`, and waits until the edit has taken the focus.
    void choose(int port)
    {
        QTest::mouseClick(item(dialog.get(), port), Qt::LeftButton);
        QTRY_VERIFY(edit(dialog.get())->hasFocus());
    }
    void verifyShows(int port)
    {
        QCOMPARE(checkedPort(dialog.get()), port);
        QCOMPARE(edit(dialog.get())->text(), QString::number(PortTime[port]));
        QVERIFY(edit(dialog.get())->hasFocus());
        QCOMPARE(edit(dialog.get())->selectedText(), edit(dialog.get())->text());
    }

private slots:
    void init()
    {
        PortTime = times;
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(300, 200, 640, 480);
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    }
    void cleanup()
    {
        dialog.reset();
        mainWindow.reset();
    }

    void layout()
    {
        open();
        QCOMPARE(dialog->objectName(), QStringLiteral("PTime"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Таймер"));
        QCOMPARE(dialog->parentWidget(), mainWindow.get());
        QCOMPARE(dialog->minimumSize(), QSize(217, 192));
        QCOMPARE(dialog->maximumSize(), QSize(217, 192));
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(dialog->pos(), centredPosition(mainWindow->frameGeometry(), dialog->frameGeometry().size()));

        QVERIFY(dialog->findChild<QGroupBox*>(QStringLiteral("GroupBox2")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("Label9"))->text(), QStringLiteral("Введите время в секундах"));
        QCOMPARE(button(dialog.get(), "Button1")->text(), QStringLiteral("Запомнить"));
        QCOMPARE(button(dialog.get(), "Button2")->text(), QStringLiteral("Закрыть"));
        QCOMPARE(edit(dialog.get())->font().pixelSize(), 13);
        QCOMPARE(edit(dialog.get())->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        // Four columns of two rows, filled column by column, all bold.
        for (int port = 1; port <= PortCount; ++port) {
            QRadioButton* radio = item(dialog.get(), port);
            QVERIFY(radio->font().bold());
            const int column = (port - 1) / 2;
            const int row = (port - 1) % 2;
            QCOMPARE(radio->x(), item(dialog.get(), 1 + 2 * column)->x());
            QCOMPARE(radio->y(), item(dialog.get(), 1 + row)->y());
            if (column > 0)
                QVERIFY(radio->x() > item(dialog.get(), port - 2)->x());
        }
        QVERIFY(item(dialog.get(), 2)->y() > item(dialog.get(), 1)->y());
    }

    // The radio group is one stop, at its selected item.
    void tabOrder()
    {
        open();
        choose(5);
        QList<QWidget*> chain{button(dialog.get(), "Button1"), button(dialog.get(), "Button2"),
                              edit(dialog.get()), item(dialog.get(), 5), button(dialog.get(), "Button1")};
        chain.front()->setFocus();
        for (qsizetype i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
    }

    // Every opening starts at port "1" with its time selected in the focused edit.
    void opening()
    {
        open();
        verifyShows(1);
        choose(6);
        verifyShows(6);
        dialog->close();
        open();
        verifyShows(1);
    }

    // Choosing a port shows its time; choosing the selected port again changes nothing.
    void portChoice()
    {
        open();
        choose(5);
        verifyShows(5);
        QTest::keyClicks(edit(dialog.get()), "12");
        QTest::mouseClick(item(dialog.get(), 5), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(edit(dialog.get())->text(), QStringLiteral("12"));
        // An arrow key selects the next item, and the edit takes the focus.
        QTest::keyClick(item(dialog.get(), 5), Qt::Key_Down);
        QTRY_VERIFY(edit(dialog.get())->hasFocus());
        verifyShows(6);
    }

    void store_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("stored");
        QTest::newRow("number") << "120" << 120;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("emptied") << "\b" << 0;
        QTest::newRow("eleven nines") << "99999999999" << 0;
        QTest::newRow("minus after digits") << "5-" << 0;
    }
    // "Запомнить" stores the shown value as the selected port's time, and nothing else.
    void store()
    {
        QFETCH(QString, keys);
        QFETCH(int, stored);
        open();
        choose(3);
        QTest::keyClicks(edit(dialog.get()), keys);
        QTest::mouseClick(button(dialog.get(), "Button1"), Qt::LeftButton);
        PerPort<int32_t> expected = times;
        expected[3] = stored;
        QCOMPARE(PortTime.values, expected.values);
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(dialog.get())->text(), QString::number(stored));
        QCOMPARE(checkedPort(dialog.get()), 3);
    }

    // A typed time that is not stored is dropped by a change of port and by closing.
    void unstoredTimeIsDropped()
    {
        open();
        choose(3);
        QTest::keyClicks(edit(dialog.get()), "120");
        choose(4);
        verifyShows(4);
        QTest::keyClicks(edit(dialog.get()), "99");
        QTest::mouseClick(button(dialog.get(), "Button2"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(PortTime.values, times.values);
    }

    void closing_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Закрыть") << true;
        QTest::newRow("close button") << false;
    }
    void closing()
    {
        QFETCH(bool, byButton);
        TPTime modal(mainWindow.get());
        QTimer::singleShot(0, &modal, [&] {
            if (byButton)
                button(&modal, "Button2")->click();
            else
                modal.close();
        });
        QCOMPARE(modal.exec(), TPTime::mrCancel);
        QCOMPARE(TPTime::mrCancel, 2);
    }

    // Enter neither stores nor closes; Escape restores the edit and never closes.
    void enterAndEscape()
    {
        open();
        QTest::keyClicks(edit(dialog.get()), "120");
        QTest::keyClick(edit(dialog.get()), Qt::Key_Return);
        QTest::keyClick(edit(dialog.get()), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(dialog->isVisible());
        QCOMPARE(PortTime.values, times.values);
        QCOMPARE(edit(dialog.get())->text(), QStringLiteral("120"));

        QTest::keyClick(edit(dialog.get()), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(dialog.get())->text(), QString::number(times[1]));

        for (const char* name : {"Button1", "Button2"}) {
            button(dialog.get(), name)->setFocus();
            QTest::keyClick(button(dialog.get(), name), Qt::Key_Escape);
            QTest::keyClick(button(dialog.get(), name), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
        }
        QCOMPARE(PortTime.values, times.values);
    }

    // Coming back after another window of the program, the dialog shows the
    // selected port's time, not port 1's.
    void activationAfterMessageBox()
    {
        open();
        choose(5);
        QTest::keyClicks(edit(dialog.get()), "7");
        MessageBoxCatcher catcher;
        QTimer::singleShot(0, [] { Application::showMessage(QStringLiteral("Устройство вывода не найдено")); });
        QTRY_COMPARE(catcher.boxes.size(), 1);
        QTRY_VERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        // The window system gives the activation back to the dialog.
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
        verifyShows(5);
    }

    // Another application in front does not count: the typed text stays.
    void activationAfterOtherApplication()
    {
        open();
        QTest::keyClicks(edit(dialog.get()), "7");
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(dialog.get());
        QCOMPARE(edit(dialog.get())->text(), QStringLiteral("7"));
        QVERIFY(edit(dialog.get())->hasFocus());
    }
};

VANTREL_TEST_MAIN(TestTimerDialog)
#include "tst_timerdialog.moc"
