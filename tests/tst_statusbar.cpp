// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "widgets/StatusBar.h"

#include <QMouseEvent>

// A window with the status bar along its bottom edge, as the main window has it.
struct BarFixture {
    QWidget window;
    StatusBar* bar = new StatusBar(&window);
    int barMoves = 0;

    explicit BarFixture(int width)
    {
        window.resize(width, 351);
        bar->setGeometry(0, 332, width, 19);
        QObject::connect(bar, &StatusBar::mouseMoved, [this] { ++barMoves; });
    }
};

// Counts the pointer movements that reach a widget.
class MoveCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++count;
        return false;
    }
};

class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void panels_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("main window") << 414;
        QTest::newRow("wider") << 700;
    }
    // Panels 0-50 and 50-150; the third reaches the right edge.
    void panels()
    {
        QFETCH(int, width);
        BarFixture f(width);
        QCOMPARE(f.bar->panelRect(0), QRect(0, 0, 50, 19));
        QCOMPARE(f.bar->panelRect(1), QRect(50, 0, 100, 19));
        QCOMPARE(f.bar->panelRect(2), QRect(150, 0, width - 150, 19));
    }

    // A pointer movement with no button held anywhere over the bar, frames
    // included, reaches the bar and not the window behind it.
    void mouseMovesReachTheBar()
    {
        BarFixture f(414);
        f.window.setMouseTracking(true);
        MoveCounter windowMoves;
        f.window.installEventFilter(&windowMoves);
        const QList<QPoint> points{{0, 0}, {25, 9}, {49, 18}, {50, 0}, {149, 9}, {150, 9}, {413, 18}};
        for (const QPoint& point : points) {
            QMouseEvent move(QEvent::MouseMove, point, f.bar->mapToGlobal(point), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(f.bar, &move);
        }
        QCOMPARE(f.barMoves, points.size());
        QCOMPARE(windowMoves.count, 0);
        QVERIFY(f.bar->children().isEmpty());
    }

    // The texts the first panel shows fit inside its frame.
    void hintsFitFirstPanel()
    {
        BarFixture f(414);
        const QRect inside = f.bar->panelRect(0).adjusted(1, 1, -1, -1);
        for (int port = 1; port <= 8; ++port) {
            const QString hint = QStringLiteral("Порт %1").arg(port);
            f.bar->setPanelText(0, hint);
            QCOMPARE(f.bar->panelText(0), hint);
            QVERIFY2(f.bar->fontMetrics().horizontalAdvance(hint) + 2 * 2 <= inside.width(), qPrintable(hint));
        }
        QVERIFY(f.bar->fontMetrics().height() <= inside.height());
        QVERIFY(f.bar->panelText(1).isEmpty());
        QVERIFY(f.bar->panelText(2).isEmpty());
    }
};

VANTREL_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
