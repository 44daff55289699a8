// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "widgets/Placement.h"
#include "ui/U_About.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

// Stands in for the desktop's web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The main window the About window opens over.
struct MainWindowFixture {
    QMainWindow window;
    MainWindowFixture()
    {
        window.resize(414, 370);
        window.move(300, 200);
        window.show();
    }
};

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
    }
    // It opens with the focus on "Ok"; Enter and Space on it close the window
    // with result 1, Escape leaves it open.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, closes);
        MainWindowFixture main;
        TAbout about(&main.window);
        about.show();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QCOMPARE(QApplication::focusWidget(), about.Button1);
        QTest::keyClick(about.Button1, Qt::Key(key), modifiers);
        QCOMPARE(about.isVisible(), !closes);
        if (closes)
            QCOMPARE(about.result(), 1);
    }

    // A click on the link hands the maker's page to the desktop and leaves the
    // window open; "Ok" still closes it.
    void linkOpensMakersPage()
    {
        UrlCatcher browser;
        MainWindowFixture main;
        TAbout about(&main.window);
        bool openAfterClick = false;
        QTimer::singleShot(0, &about, [&] {
            QTest::mouseClick(about.Label2, Qt::LeftButton);
            openAfterClick = about.isVisible();
            QTest::mouseClick(about.Button1, Qt::LeftButton);
        });
        QCOMPARE(about.exec(), 1);
        QVERIFY(openAfterClick);
        QCOMPARE(browser.opened.size(), 1);
        QVERIFY(browser.opened[0].isValid());
        QCOMPARE(browser.opened[0].host(), about.Label2->text());
    }

    // Each opening is centred over the main window where it stands then,
    // frames included.
    void centredOverMainWindow()
    {
        MainWindowFixture main;
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        for (const QPoint mainPos : {QPoint(300, 200), QPoint(40, 500)}) {
            main.window.move(mainPos);
            TAbout about(&main.window);
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QCOMPARE(about.frameGeometry().topLeft(),
                     centredPosition(main.window.frameGeometry(), about.frameGeometry().size()));
        }
    }

    // The texts fit their labels in the window font, and the labels the window.
    void textsNotClipped()
    {
        MainWindowFixture main;
        TAbout about(&main.window);
        const QLabel* label1 = about.Label1;
        QCOMPARE(label1->text().size(), 88);
        const QRect wrapped = label1->fontMetrics().boundingRect(
            QRect(0, 0, label1->width(), 0), Qt::TextWordWrap, label1->text());
        QCOMPARE(label1->width(), 201);
        QVERIFY(wrapped.width() <= label1->width());
        QVERIFY(wrapped.height() <= label1->height());
        QVERIFY(label1->geometry().bottom() < about.Button1->y());

        const QLabel* label2 = about.Label2;
        QVERIFY(!label2->text().isEmpty());
        QVERIFY(label2->fontMetrics().horizontalAdvance(label2->text()) <= label2->width());
        QVERIFY(label2->fontMetrics().height() <= label2->height());
        QVERIFY(about.rect().contains(label2->geometry()));
        QVERIFY(!label2->geometry().intersects(about.Button1->geometry()));
    }
};

VANTREL_TEST_MAIN(TestAbout)
#include "tst_about.moc"
