// SPDX-License-Identifier: MIT
#pragma once

#include "devices/FakeHidSystem.h"
#include "ui/U_Vantrel.h"

#include <QSize>
#include <QTemporaryDir>

#include <memory>

class PowerButton;
class QCheckBox;
class QLabel;
class QTimer;

// The main window's outer size: the client area below a menu bar in the
// window font.
inline const QSize MainWindowSize(414, 369);

// The board as it identifies itself, and another HID device.
FakeDevice boardDevice(const std::string& identity = "board");
FakeDevice otherDevice(const std::string& identity, const std::u16string& product = u"Keyboard");

// A main window over the in-memory HID layer, started in an empty working
// directory with the program-wide values as at start-up.
class FormFixture {
public:
    FormFixture();
    ~FormFixture();

    // Creates and shows the window and lets the start-up device pass run.
    TForm1& start();

    FakeHidSystem hid;
    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;

    PowerButton* button(int port) const;
    QCheckBox* checkBox(int port) const;
    QLabel* countdown(int port) const;
    QTimer* timer(int port) const;
    // Switches port n on or off by a mouse click on its power button.
    void click(int port) const;
    // The bytes of every report written so far, as hex text ("02 04 00").
    QStringList writtenReports() const;

private:
    QString m_previousDir;
};
