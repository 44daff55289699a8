// SPDX-License-Identifier: MIT
#include "FormFixture.h"
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "widgets/PowerButton.h"
#include "widgets/Placement.h"
#include "widgets/StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>

class TestMainWindow : public QObject {
    Q_OBJECT

    template <typename T = QWidget>
    static T* child(TForm1& form, const QString& name)
    {
        auto* widget = form.findChild<T*>(name);
        if (!widget)
            qFatal("no child %s", qPrintable(name));
        return widget;
    }

    // Runs `inside` once the next modal dialog is open, then closes it with
    // the button captioned `closeWith`.
    static void whileModal(std::function<void(QDialog&)> inside, const QString& closeWith)
    {
        QTimer::singleShot(0, [inside, closeWith] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            inside(*dialog);
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == closeWith)
                    button->click();
        });
    }

private slots:
    // Centred over an area with outer sizes; halves truncate towards zero and
    // a negative coordinate becomes 0.
    void placementRule_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("screen") << QRect(0, 0, 800, 600) << QSize(414, 369) << QPoint(193, 115);
        QTest::newRow("odd difference") << QRect(0, 0, 801, 601) << QSize(414, 370) << QPoint(193, 115);
        QTest::newRow("over a window") << QRect(300, 200, 430, 407) << QSize(233, 231) << QPoint(398, 288);
        QTest::newRow("larger than the window") << QRect(100, 100, 10, 10) << QSize(13, 15) << QPoint(99, 98);
        QTest::newRow("clamped") << QRect(0, 0, 300, 200) << QSize(414, 369) << QPoint(0, 0);
        QTest::newRow("window off the screen") << QRect(-400, -50, 430, 407) << QSize(233, 231) << QPoint(0, 38);
    }
    void placementRule()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        QCOMPARE(centredPosition(area, size), position);
    }

    void clientArea()
    {
        FormFixture f;
        TForm1& form = f.start();
        QCOMPARE(form.centralWidget()->size(), QSize(414, 351));
        QCOMPARE(form.size(), MainWindowSize);
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.windowTitle(), QStringLiteral("Vantrel"));
        // The status bar spans the window's bottom edge.
        auto* status = child(form, "StatusBar1");
        QCOMPARE(status->geometry(), QRect(0, 332, 414, 19));
    }

    // No text is cut off by its control in the window's fonts.
    void textsFit()
    {
        FormFixture f;
        TForm1& form = f.start();
        for (int port = 1; port <= PortCount; ++port)
            f.checkBox(port)->setChecked(true);
        // A long count in a countdown label.
        PortRemaining[1] = -2147483647 - 1;
        f.form->TimerTimer(1);
        for (auto* label : form.findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
        }
        for (auto* box : form.findChildren<QCheckBox*>()) {
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
            box->setChecked(false);
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
        }
        for (auto* group : form.findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            QVERIFY2(title.width() >= group->fontMetrics().horizontalAdvance(group->title()), qPrintable(group->objectName()));
            // The title sits in the frame line, above the panel's first controls.
            QVERIFY2(title.bottom() < 16, qPrintable(group->objectName()));
        }
        for (int port = 1; port <= PortCount; ++port)
            QVERIFY(f.button(port)->sizeHint().width() <= f.button(port)->width());
    }

    // A count of any length is shown whole inside its panel, clear of the
    // text "Таймер"; a count with room at its place stays there in the panel's
    // font, and so does the label once the countdown has ended.
    void countdownFitsPanel_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("atItsPlace");
        QTest::newRow("1") << 1 << 1 << true;
        QTest::newRow("99") << 1 << 99 << true;
        QTest::newRow("999") << 8 << 999 << true;
        QTest::newRow("9999") << 1 << 9999 << false;
        QTest::newRow("8 hours") << 1 << 28800 << false;
        QTest::newRow("a day") << 7 << 86400 << false;
        QTest::newRow("99999") << 1 << 99999 << false;
        QTest::newRow("a week") << 1 << 604800 << false;
        QTest::newRow("largest") << 4 << 2147483647 << false;
    }
    void countdownFitsPanel()
    {
        QFETCH(int, port);
        QFETCH(int, count);
        QFETCH(bool, atItsPlace);
        FormFixture f;
        TForm1& form = f.start();
        auto* panel = child<QGroupBox>(form, QStringLiteral("GroupBoxOut%1").arg(port));
        auto* caption = child<QLabel>(form, QStringLiteral("P%1Label").arg(port));
        QLabel* label = f.countdown(port);
        PortRemaining[port] = count;
        f.form->TimerTimer(port);
        QCOMPARE(label->text(), QString::number(count));

        QStyleOptionGroupBox option;
        option.initFrom(panel);
        option.text = panel->title();
        const QRect inside = panel->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, panel);
        QVERIFY2(inside.contains(label->geometry()), qPrintable(QStringLiteral("%1 x %2").arg(label->x()).arg(label->width())));
        const QRect ink = label->fontMetrics().tightBoundingRect(label->text());
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(ink.left() >= 0 && ink.right() < label->width());
        QVERIFY(label->x() > caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()));
        QVERIFY(label->font().bold());
        QVERIFY(QFontInfo(label->font()).pixelSize() >= 7);
        if (atItsPlace) {
            QCOMPARE(label->x(), 173);
            QCOMPARE(label->font(), panel->font());
        }

        PortRemaining[port] = 0;
        f.form->TimerTimer(port);
        QCOMPARE(label->pos(), QPoint(173, 16));
        QCOMPARE(label->font(), panel->font());
    }

    // The texts that say why a command did not reach the board fit the third
    // status panel: the longest node name, and the failures a hidraw write
    // commonly ends in. The longer texts of rarer USB transfer errors
    // (ESHUTDOWN, EOVERFLOW, EILSEQ) are cut by the bar with an ellipsis.
    void writeFailureTextsFit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("no device") << int(WriteResult::NoDevice) << 0;
        QTest::newRow("no access") << int(WriteResult::NoAccess) << 0;
        for (const int error : {EIO, ENODEV, EINVAL, EPIPE, ETIMEDOUT, EPROTO, ENOMEM, EFAULT})
            QTest::addRow("error %d", error) << int(WriteResult::Failed) << error;
    }
    void writeFailureTextsFit()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        FormFixture f;
        TForm1& form = f.start();
        auto* bar = child<StatusBar>(form, "StatusBar1");
        WriteResult result;
        result.status = WriteResult::Status(status);
        result.error = error;
        result.node = "/dev/hidraw255";
        const QString text = writeResultText(result);
        // Inside the frame and the indent on either side.
        const int room = bar->panelRect(2).width() - 2 * 3;
        QVERIFY2(bar->fontMetrics().horizontalAdvance(text) <= room,
                 qPrintable(text + QStringLiteral(": %1 > %2").arg(bar->fontMetrics().horizontalAdvance(text)).arg(room)));
    }

    // Status hints: the first panel names the port whose panel the pointer
    // moved over last; controls inside a panel, the list and the background
    // leave it alone; the device group and the status bar empty it.
    void statusHints()
    {
        FormFixture f;
        TForm1& form = f.start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* status = child<StatusBar>(form, "StatusBar1");
        auto* client = form.centralWidget();
        struct Step {
            QWidget* widget;
            QPoint at;
            QString shown;
        };
        const Step steps[] = {
            {child(form, "GroupBoxOut3"), {1, 30}, "Порт 3"},
            {client, {206, 150}, "Порт 3"},
            {child(form, "GroupBoxOut7"), {190, 5}, "Порт 7"},
            {client, {206, 198}, "Порт 7"},
            {child(form, "GroupBoxOut2"), {100, 52}, "Порт 2"},
            {child(form, "PortBtn7"), {50, 14}, "Порт 2"},
            {child(form, "P7CheckBox"), {30, 8}, "Порт 2"},
            {child(form, "P7Label"), {10, 6}, "Порт 2"},
            {child(form, "P7Label2"), {2, 6}, "Порт 2"},
            {child(form, "LabelOut1"), {2, 6}, "Порт 2"},
            {child(form, "DevListBox"), {100, 20}, "Порт 2"},
            {form.menuBar(), {300, 5}, "Порт 2"},
            {child(form, "GroupBox1"), {3, 40}, ""},
            {child(form, "GroupBoxOut8"), {100, 52}, "Порт 8"},
            {status, {300, 10}, ""},
        };
        for (const Step& step : steps) {
            QTest::mouseMove(step.widget, step.at);
            QCOMPARE(status->panelText(0), step.shown);
            QVERIFY(status->panelText(1).isEmpty() && status->panelText(2).isEmpty());
        }
    }

    // Tab reaches the device list and the eight auto-off boxes only.
    void tabOrder()
    {
        FormFixture f;
        TForm1& form = f.start();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), child(form, "DevListBox"));
        QStringList order;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"P1CheckBox", "P2CheckBox", "P3CheckBox", "P4CheckBox", "P5CheckBox",
                                     "P6CheckBox", "P7CheckBox", "P8CheckBox", "DevListBox"}));
        for (int port = 1; port <= PortCount; ++port)
            QCOMPARE(f.button(port)->focusPolicy(), Qt::NoFocus);
    }

    // The settings are loaded while the window is created, and the device
    // list is built only once the event loop runs.
    void startUpOrder()
    {
        FormFixture f;
        f.hid.attach(boardDevice());
        QFile ini(QDir::current().filePath("Vant.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Port2]\nTime=0x1E\nCheck=1\n");
        ini.close();

        f.form = std::make_unique<TForm1>(f.hid);
        QCOMPARE(PortTime[2], 30);
        QVERIFY(f.checkBox(2)->isChecked());
        QCOMPARE(f.checkBox(2)->text(), QStringLiteral("Вкл."));
        QCOMPARE(f.checkBox(1)->text(), QStringLiteral("Выкл."));
        QVERIFY(f.form->devices().entries().empty());

        QCoreApplication::processEvents();
        QCOMPARE(f.form->devices().entries().size(), size_t(1));
        QCOMPARE(f.form->devices().selectedIndex(), 0);
    }

    void saveFromMenu()
    {
        FormFixture f;
        TForm1& form = f.start();
        PortTime[8] = 3600;
        child<QAction>(form, "N1")->trigger();
        QFile ini(QDir::current().filePath("Vant.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("[Port8]\nTime=3600\n"));
    }

    // A save that fails on close is shown, and the window closes all the same.
    void closeWithUnwritableSettings()
    {
        MessageBoxCatcher catcher;
        FormFixture f;
        TForm1& form = f.start();
        QVERIFY(QDir::current().mkdir("Vant.ini"));
        QVERIFY(form.close());
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("Unable to write to %1/Vant.ini.").arg(QDir::currentPath()));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!form.isVisible());
    }

    // Closing the window sends nothing to the board.
    void closeSendsNothing()
    {
        FormFixture f;
        f.hid.attach(boardDevice());
        f.start();
        f.click(1);
        f.form->close();
        f.form.reset();
        QCOMPARE(f.hid.writes.size(), size_t(1));
    }

    // Countdowns go on behind both dialogs.
    void countdownBehindDialog_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("closeWith");
        QTest::newRow("timer settings") << "N3" << "Закрыть";
        QTest::newRow("about") << "About" << "Ok";
    }
    void countdownBehindDialog()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, closeWith);
        FormFixture f;
        f.hid.attach(boardDevice());
        TForm1& form = f.start();
        f.checkBox(1)->setChecked(true);
        f.click(1);

        bool sawSwitchOff = false;
        whileModal([&](QDialog&) {
            QTRY_COMPARE_WITH_TIMEOUT(f.hid.writes.size(), size_t(2), 5000);
            sawSwitchOff = true;
        }, closeWith);
        child<QAction>(form, menuItem)->trigger();
        QVERIFY(sawSwitchOff);
        QCOMPARE(f.writtenReports().last(), QStringLiteral("03 01 00"));
        QVERIFY(f.button(1)->isEnabled());
    }

    // Every opening of a dialog starts from a fresh one.
    void freshDialogs()
    {
        FormFixture f;
        TForm1& form = f.start();
        QPointer<QDialog> first;
        whileModal([&](QDialog& dialog) { first = &dialog; }, "Закрыть");
        child<QAction>(form, "N3")->trigger();
        QVERIFY(first.isNull());
    }
};

VANTREL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
