// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <array>

// A status bar of three contiguous sunken panels, 50 and 100 pixels wide and
// the third reaching the right edge, each showing one line of plain text, cut
// with an ellipsis where it does not fit. It
// has no size grip and no child widgets, so every pointer movement over it
// reaches the bar itself and is reported by mouseMoved().
class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 3;

    explicit StatusBar(QWidget* parent = nullptr);

    QString panelText(int index) const { return m_texts.at(index); }
    void setPanelText(int index, const QString& text);
    QRect panelRect(int index) const;

signals:
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::array<QString, PanelCount> m_texts;
};
