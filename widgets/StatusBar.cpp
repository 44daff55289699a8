// SPDX-License-Identifier: MIT
#include "widgets/StatusBar.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {

// Left edges of the panels; the last one reaches the right edge of the bar.
constexpr std::array<int, StatusBar::PanelCount> PanelLeft{0, 50, 150};
// Between a panel's frame and its text.
constexpr int TextIndent = 2;

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    // Tracking reports movements even with no button held, so mouseMoved() fires whenever the
    // pointer crosses the bar.
    setMouseTracking(true);
}

QRect StatusBar::panelRect(int index) const
{
    // std::array::at throws for an index outside 0 to 2.
    const int left = PanelLeft.at(index);
    // The last panel runs to the bar's width: in a bar 400 pixels wide, panel 2 spans from 150 to
    // 400, which is 250 pixels.
    const int right = index + 1 < PanelCount ? PanelLeft.at(index + 1) : width();
    return {left, 0, right - left, height()};
}

void StatusBar::setPanelText(int index, const QString& text)
{
    // An unchanged text causes no repaint, and a changed one repaints only its own panel.
    if (m_texts.at(index) == text)
        return;
    m_texts.at(index) = text;
    update(panelRect(index));
}

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < PanelCount; ++i) {
        const QRect panel = panelRect(i);
        qDrawShadePanel(&painter, panel, palette(), true, 1);
        painter.setPen(palette().color(QPalette::ButtonText));
        // The text keeps clear of the one-pixel sunken frame plus the indent on each side, and it
        // is elided to that width.
        const QRect text = panel.adjusted(1 + TextIndent, 1, -1 - TextIndent, -1);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(m_texts[i], Qt::ElideRight, text.width()));
    }
}

void StatusBar::mouseMoveEvent(QMouseEvent*)
{
    emit mouseMoved();
}
