// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "widgets/PowerButton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSet>
#include <QtMath>
#include <QVBoxLayout>

#include <functional>

// What happens to the button, from the user or from code.
using Steps = std::function<void(PowerButton&)>;
Q_DECLARE_METATYPE(Steps)

static const QPoint Inside(30, 14);
static const QPoint Outside(120, 14);

// A button at the size the main window gives it.
struct ButtonFixture {
    PowerButton button;
    QList<bool> seenByClick; // the state the click handler reads, one per click
    ButtonFixture()
    {
        button.resize(109, 29);
        button.setCaption(CaptionOff);
        QObject::connect(&button, &PowerButton::clicked, [this] { seenByClick.append(button.active()); });
    }
};

class TestPowerButton : public QObject {
    Q_OBJECT
private slots:
    void clicks_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QList<bool>>("seenByClick");
        QTest::addColumn<bool>("active");
        QTest::newRow("release inside") << Steps([](PowerButton& b) {
            QTest::mouseClick(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{true} << true;
        QTest::newRow("two clicks") << Steps([](PowerButton& b) {
            QTest::mouseClick(&b, Qt::LeftButton, {}, Inside);
            QTest::mouseClick(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{true, false} << false;
        QTest::newRow("double click") << Steps([](PowerButton& b) {
            QTest::mouseClick(&b, Qt::LeftButton, {}, Inside);
            QTest::mouseDClick(&b, Qt::LeftButton, {}, Inside);
            QTest::mouseRelease(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{true, false} << false;
        QTest::newRow("release outside") << Steps([](PowerButton& b) {
            QTest::mousePress(&b, Qt::LeftButton, {}, Inside);
            QTest::mouseRelease(&b, Qt::LeftButton, {}, Outside);
        }) << QList<bool>{} << false;
        QTest::newRow("out and back in") << Steps([](PowerButton& b) {
            QTest::mousePress(&b, Qt::LeftButton, {}, Inside);
            QTest::mouseMove(&b, Outside);
            QTest::mouseMove(&b, Inside);
            QTest::mouseRelease(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{true} << true;
        QTest::newRow("right button") << Steps([](PowerButton& b) {
            QTest::mouseClick(&b, Qt::RightButton, {}, Inside);
        }) << QList<bool>{} << false;
        QTest::newRow("disabled") << Steps([](PowerButton& b) {
            b.setEnabled(false);
            QTest::mouseClick(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{} << false;
        QTest::newRow("disabled while held") << Steps([](PowerButton& b) {
            QTest::mousePress(&b, Qt::LeftButton, {}, Inside);
            b.setEnabled(false);
            b.setEnabled(true);
            QTest::mouseRelease(&b, Qt::LeftButton, {}, Inside);
        }) << QList<bool>{} << false;
        QTest::newRow("set from code") << Steps([](PowerButton& b) {
            b.setActive(true);
            b.setCaption(CaptionOn);
            b.setEnabled(false);
            b.setEnabled(true);
        }) << QList<bool>{} << true;
    }
    // A completed left click flips the state once and then reports it; nothing
    // else flips it or reports a click.
    void clicks()
    {
        QFETCH(Steps, steps);
        QFETCH(QList<bool>, seenByClick);
        QFETCH(bool, active);
        ButtonFixture f;
        steps(f.button);
        QCOMPARE(f.seenByClick, seenByClick);
        QCOMPARE(f.button.active(), active);
    }

    void ledColour_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("colour");
        const QColor face = PowerButton().palette().color(QPalette::Button);
        QTest::newRow("off") << false << true << QColor(0, 128, 0);
        QTest::newRow("on") << true << true << QColor(0, 255, 0);
        QTest::newRow("on, disabled") << true << false << face;
        QTest::newRow("off, disabled") << false << false << face;
    }
    void ledColour()
    {
        QFETCH(bool, active);
        QFETCH(bool, enabled);
        QFETCH(QColor, colour);
        ButtonFixture f;
        f.button.setActive(active);
        f.button.setEnabled(enabled);
        // Frame 1 + 2, margin 10, half the 25 x 12 LED.
        const QPoint ledCentre(1 + 2 + 10 + 12, 29 / 2);
        QCOMPARE(f.button.grab().toImage().pixelColor(ledCentre), colour);
    }

    // Drawn at any device pixel ratio, and a fractional device pixel away
    // from the grid, every edge is there: from the LED's centre outwards in
    // each direction come the LED's black border, its sunken edge, the face,
    // the raised bevel and the black outline. A locked button looks the same,
    // its LED in the face colour, even when the palette gives disabled
    // controls a darker face and bevel colours the other way round.
    void edges_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("locked");
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::addRow("%g", ratio) << ratio << false;
        for (const qreal ratio : {1.0, 1.5})
            QTest::addRow("%g, locked", ratio) << ratio << true;
    }
    void edges()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, locked);
        ButtonFixture f;
        f.button.setCaption(QString());
        QPalette pal = f.button.palette();
        pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0x42, 0x42, 0x45));
        pal.setColor(QPalette::Disabled, QPalette::Light, pal.color(QPalette::Active, QPalette::Dark));
        pal.setColor(QPalette::Disabled, QPalette::Dark, pal.color(QPalette::Active, QPalette::Light));
        f.button.setPalette(pal);
        f.button.setEnabled(!locked);

        const QRgb background = qRgb(255, 0, 255);
        const QRgb black = qRgb(0, 0, 0);
        const QRgb light = pal.color(QPalette::Active, QPalette::Light).rgb();
        const QRgb dark = pal.color(QPalette::Active, QPalette::Dark).rgb();
        const QRgb face = pal.color(QPalette::Active, QPalette::Button).rgb();
        const QRgb led = locked ? face : qRgb(0, 128, 0);
        QCOMPARE(QSet<QRgb>({background, black, light, dark, face, qRgb(0, 128, 0)}).size(), 6);

        // One logical pixel of room around the button.
        QImage image(qCeil(111 * ratio), qCeil(31 * ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        f.button.render(&image, QPoint(1, 1));

        const QPoint ledCentre = (QPointF(1 + 1 + 2 + 10 + 12, 1 + 29 / 2) * ratio).toPoint();
        // The colours met from the LED's centre to the image's edge, one per run.
        auto runs = [&](QPoint step) {
            QList<QRgb> colours;
            for (QPoint p = ledCentre; image.rect().contains(p); p += step) {
                const QRgb colour = image.pixel(p);
                if (colours.isEmpty() || colours.last() != colour)
                    colours << colour;
            }
            return colours;
        };
        const QList<QRgb> towardsTopLeft{led, black, dark, face, light, black, background};
        const QList<QRgb> towardsBottomRight{led, black, light, face, dark, black, background};
        QCOMPARE(runs({-1, 0}), towardsTopLeft);
        QCOMPARE(runs({0, -1}), towardsTopLeft);
        QCOMPARE(runs({1, 0}), towardsBottomRight);
        QCOMPARE(runs({0, 1}), towardsBottomRight);
    }

    // Both captions fit right of the LED in the caption font.
    void captionsFit()
    {
        ButtonFixture f;
        const int captionLeft = 1 + 2 + 10 + 25 + 20;
        const int captionWidth = f.button.width() - 3 - captionLeft;
        for (const QString& caption : {CaptionOn, CaptionOff})
            QVERIFY2(f.button.fontMetrics().horizontalAdvance(caption) <= captionWidth, qPrintable(caption));
        QCOMPARE(QFontInfo(f.button.font()).family(), QStringLiteral("Liberation Sans"));
    }

    // Neither a click nor the Tab key gives the button the keyboard focus.
    void takesNoFocus()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* button = new PowerButton(&window);
        button->setMinimumSize(109, 29);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTest::mouseClick(button, Qt::LeftButton, {}, Inside);
        QVERIFY(button->active());
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // Screen readers learn the caption and whether the button is on.
    void accessible()
    {
        ButtonFixture f;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&f.button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), CaptionOff);
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        f.button.setActive(true);
        f.button.setCaption(CaptionOn);
        QVERIFY(iface->state().checked);
        QCOMPARE(iface->text(QAccessible::Name), CaptionOn);
    }
};

VANTREL_TEST_MAIN(TestPowerButton)
#include "tst_powerbutton.moc"
