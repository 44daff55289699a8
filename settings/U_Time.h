// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class NumericEdit;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

// The timer dialog: shows and stores the countdown time of each port
// (PortTime). A fresh instance serves one opening, shown modally over the
// main window; it changes PortTime only, never the settings file.
class TPTime : public QDialog {
    Q_OBJECT
public:
    // The modal result of "Закрыть", the close button and Alt+F4.
    static constexpr int mrCancel = 2;

    explicit TPTime(QWidget* mainWindow);

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int selectedPort() const;

    void FormActivate();
    void RadioGroup1Click();
    void Button1Click();

    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QGroupBox* GroupBox2;
    QLabel* Label9;
    NumericEdit* JvValidateEdit1;
    QPushButton* Button1;
    QPushButton* Button2;

    // Whether this is the program's active window; it stays so while
    // another application is in front.
    bool m_activeInProgram = false;
};
