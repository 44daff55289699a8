// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: names the program and offers a link to the maker's web
// page. A fresh instance is made for every opening, centred over the main
// window, and shown modally; only "Ok" closes it.
class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* mainWindow);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;

    // Asks the desktop to open the maker's web page; the outcome is not looked at.
    void Label2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
