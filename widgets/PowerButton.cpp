// SPDX-License-Identifier: MIT
#include "widgets/PowerButton.h"

#include "widgets/Fonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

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
    const QPalette& pal = palette();

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect bevelRect = rect().adjusted(Outline, Outline, -Outline, -Outline);
    qDrawShadePanel(&painter, bevelRect, pal, m_sunken, Bevel, &pal.brush(QPalette::Button));

    const QRect inner = bevelRect.adjusted(Bevel, Bevel, -Bevel, -Bevel);
    // The contents move down and right by one pixel while pressed in.
    const int shift = m_sunken ? 1 : 0;
    const QRect led(inner.left() + Margin + shift, (height() - LedHeight) / 2 + shift, LedWidth, LedHeight);
    const QColor face = !isEnabled() ? pal.color(QPalette::Button) : m_active ? LedOn : LedOff;
    qDrawShadePanel(&painter, led, pal, true, 1);
    painter.setPen(Qt::black);
    painter.setBrush(face);
    painter.drawRect(led.adjusted(1, 1, -2, -2));

    const QRect text(led.right() + 1 + Spacing, inner.top() + shift,
                     inner.right() + 1 - (led.right() + 1 + Spacing), inner.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(text, flags, m_caption);
    } else {
        painter.setPen(pal.color(QPalette::Light));
        painter.drawText(text.translated(1, 1), flags, m_caption);
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawText(text, flags, m_caption);
    }
}
