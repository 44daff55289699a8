// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

// A two-state push button with a lamp (LED) left of its caption: dark green
// while off, lime while on. A completed left click flips the state and then
// emits clicked(); setting a property from code only repaints. It is worked
// with the mouse alone: it never takes the keyboard focus.
class PowerButton : public QWidget {
    Q_OBJECT
public:
    explicit PowerButton(QWidget* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setSunken(bool sunken);

    bool m_active = false;
    QString m_caption;
    // The left button went down over the button and has not been released.
    bool m_pressed = false;
    // Drawn pressed in: held down with the pointer over the button.
    bool m_sunken = false;
};
