// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include <QAction>
#include <QTimer>
#include <stdexcept>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // Each row shows how the title comes from the file name: the folder and the extension are
    // dropped, the first character is kept as it is, and the rest is put in lower case. For
    // example, "/opt/VANTREL" becomes "Vantrel", while "/bin/vANTREL" becomes "vantrel".
    void title_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/usr/bin/Vantrel" << "Vantrel";
        QTest::newRow("capitals") << "/opt/VANTREL" << "Vantrel";
        QTest::newRow("extension") << "C:/x/VanTrel.exe" << "Vantrel";
        QTest::newRow("first kept small") << "/bin/vANTREL" << "vantrel";
        QTest::newRow("cyrillic") << "/bin/ПУЛЬТ" << "Пульт";
    }
    void title()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFor(file), title);
    }

    // A full stop is added unless the message already ends in '.', '!', ')' or ','. Letters,
    // digits, quotes and '/' at the end still get one, and an empty message stays empty rather
    // than becoming ".".
    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Unable to write to /x/Vant.ini" << "Unable to write to /x/Vant.ini.";
        QTest::newRow("digit") << "error 5" << "error 5.";
        QTest::newRow("cyrillic") << "Ошибка" << "Ошибка.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("exclamation") << "Stop!" << "Stop!";
        QTest::newRow("parenthesis") << "(none)" << "(none)";
        QTest::newRow("quote") << "'' is not a valid integer value" << "'' is not a valid integer value.";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("slash") << "a/" << "a/.";
        QTest::newRow("empty") << "" << "";
    }
    void errorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::errorText(message), shown);
    }

    // An error escaping a handler is shown in the error box and the program goes on.
    void escapingErrorIsShown()
    {
        // The catcher records each message box with its text, title, icon and button count, so the
        // test can read them.
        MessageBoxCatcher catcher;
        QAction action;
        int runs = 0;
        // The handler throws out of a signal connection. The test expects a box for it, not the
        // end of the program.
        connect(&action, &QAction::triggered, [&] {
            ++runs;
            throw std::runtime_error("Unable to write to /tmp/Vant.ini");
        });
        // The trigger is queued so that the exception escapes inside the event loop. QTRY_COMPARE
        // keeps the loop running until the box is recorded.
        QTimer::singleShot(0, &action, &QAction::trigger);
        QTRY_COMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("Unable to write to /tmp/Vant.ini."));
        QCOMPARE(catcher.boxes[0].title, Application::title());
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes[0].buttons, 1);
        // A second trigger proves the handler is still connected and runs again after the first
        // error.
        QTimer::singleShot(0, &action, &QAction::trigger);
        QTRY_COMPARE(catcher.boxes.size(), 2);
        QCOMPARE(runs, 2);
    }

    // The window icon is built in, from the smallest size the desktop uses to the largest.
    void windowIcon()
    {
        const QList<QSize> sizes = qApp->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(256, 256)));
    }
};

VANTREL_TEST_MAIN(TestApplication)
#include "tst_application.moc"
