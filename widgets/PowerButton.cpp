// SPDX-License-Identifier: MIT
#include "widgets/PowerButton.h"

#include "widgets/Fonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int Outline = 1; // black line around the button
constexpr int Bevel = 2;   // raised, or sunken while pressed
constexpr int Margin = 10; // inner left edge to the LED
constexpr int LedWidth = 25;
constexpr int LedHeight = 12;
constexpr int Spacing = 20; // LED to caption

const QColor LedOff(0, 128, 0);  // dark green
const QColor LedOn(0, 255, 0);   // lime

// Tells assistive technology that the button is a two-state button and
// whether it is on; its name is the caption.
class PowerButtonAccessible : public QAccessibleWidget {
public:
    explicit PowerButtonAccessible(PowerButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const PowerButton*>(widget())->active();
        return state;
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<PowerButton*>(object))
        return new PowerButtonAccessible(button);
    return nullptr;
}

// Draws on the device's pixel grid, whatever its pixel ratio and wherever
// the widget lies on it: each edge is a whole number of device pixels, at
// least one, so that no edge falls between two pixels and is lost.
class PixelGrid {
public:
    explicit PixelGrid(QPainter& painter)
        : m_painter(painter)
        , m_toDevice(painter.deviceTransform())
        , m_fromDevice(m_toDevice.inverted())
        , m_ratio(m_toDevice.m11())
    {
    }

    // A thickness of `logical` pixels in device pixels.
    int pixels(int logical) const { return std::max(1, qRound(logical * m_ratio)); }
    QMargins margins(int logical) const
    {
        const int p = pixels(logical);
        return {p, p, p, p};
    }

    // The device pixels that `logical` covers, its edges rounded to the grid.
    QRect deviceRect(const QRect& logical) const
    {
        const QRectF exact = m_toDevice.mapRect(QRectF(logical));
        return QRect(QPoint(qRound(exact.left()), qRound(exact.top())),
                     QPoint(qRound(exact.right()) - 1, qRound(exact.bottom()) - 1));
    }

    void fill(const QRect& device, const QBrush& brush) const
    {
        m_painter.fillRect(m_fromDevice.mapRect(QRectF(device)), brush);
    }

    // A bevel of `width` device pixels along the inside of `device`: the top
    // and left edges in `topLeft`, the bottom and right ones in `bottomRight`.
    void drawBevel(const QRect& device, int width, const QColor& topLeft, const QColor& bottomRight) const
    {
        for (int i = 0; i < width; ++i) {
            const QRect ring = device.adjusted(i, i, -i, -i);
            fill(QRect(ring.left(), ring.bottom(), ring.width(), 1), bottomRight);
            fill(QRect(ring.right(), ring.top(), 1, ring.height()), bottomRight);
            fill(QRect(ring.left(), ring.top(), ring.width() - 1, 1), topLeft);
            fill(QRect(ring.left(), ring.top(), 1, ring.height() - 1), topLeft);
        }
    }

private:
    QPainter& m_painter;
    QTransform m_toDevice;
    QTransform m_fromDevice;
    qreal m_ratio;
};

} // namespace

PowerButton::PowerButton(QWidget* parent)
    : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);

    setFocusPolicy(Qt::NoFocus);
    setFont(designedFont(13, QFont::Bold));
}

void PowerButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void PowerButton::setCaption(const QString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void PowerButton::setSunken(bool sunken)
{
    if (m_sunken == sunken)
        return;
    m_sunken = sunken;
    update();
}

void PowerButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    setSunken(true);
}

void PowerButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed)
        setSunken(rect().contains(event->position().toPoint()));
}

void PowerButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    setSunken(false);
    if (!rect().contains(event->position().toPoint()))
        return;
    setActive(!m_active);
    emit clicked();
}

void PowerButton::changeEvent(QEvent* event)
{
    // A button disabled while held down forgets the press: its release is
    // not delivered.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_pressed = false;
        setSunken(false);
    }
    QWidget::changeEvent(event);
}

void PowerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PixelGrid grid(painter);
    // The button is drawn in the colours of an enabled one whatever its
    // state: a locked button is told by its LED and its embossed caption, and
    // a palette whose colours for disabled controls differ (a darker face,
    // say) does not make its bevel read as sunken.
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Active, QPalette::Button);
    const QColor light = pal.color(QPalette::Active, QPalette::Light);
    const QColor dark = pal.color(QPalette::Active, QPalette::Dark);

    // The frame: the outline, the bevel inside it, and the face.
    const QRect outer = grid.deviceRect(rect());
    grid.fill(outer, Qt::black);
    const QRect bevel = outer.marginsRemoved(grid.margins(Outline));
    grid.drawBevel(bevel, grid.pixels(Bevel), m_sunken ? dark : light, m_sunken ? light : dark);
    grid.fill(bevel.marginsRemoved(grid.margins(Bevel)), face);

    // The LED: a sunken edge, a black border and the coloured face. The
    // contents move down and right by one pixel while pressed in.
    const QRect inner = rect().adjusted(Outline + Bevel, Outline + Bevel, -Outline - Bevel, -Outline - Bevel);
    const int shift = m_sunken ? 1 : 0;
    const QRect ledRect(inner.left() + Margin + shift, (height() - LedHeight) / 2 + shift, LedWidth, LedHeight);
    const QRect led = grid.deviceRect(ledRect);
    grid.drawBevel(led, grid.pixels(1), dark, light);
    const QRect border = led.marginsRemoved(grid.margins(1));
    grid.fill(border, Qt::black);
    grid.fill(border.marginsRemoved(grid.margins(1)), !isEnabled() ? face : m_active ? LedOn : LedOff);

    const QRect text(ledRect.right() + 1 + Spacing, inner.top() + shift,
                     inner.right() + 1 - (ledRect.right() + 1 + Spacing), inner.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(text, flags, m_caption);
    } else {
        painter.setPen(light);
        painter.drawText(text.translated(1, 1), flags, m_caption);
        painter.setPen(dark);
        painter.drawText(text, flags, m_caption);
    }
}
