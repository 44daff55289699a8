// SPDX-License-Identifier: MIT
#pragma once

#include "ui/Application.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTest>

#include <cstdint>
#include <functional>
#include <initializer_list>

// False, after saying what to set, when a test started by hand would find no
// display (ctest sets QT_QPA_PLATFORM=offscreen itself).
bool displayAvailable();

// Runs a Qt Test class under the program's own application object, so that
// tests see the same style, font and error handling as the program.
#define VANTREL_TEST_MAIN(TestClass)                    \
    int main(int argc, char** argv)                     \
    {                                                   \
        if (!displayAvailable())                        \
            return 2;                                   \
        Application app(argc, argv);                    \
        TestClass test;                                 \
        return QTest::qExec(&test, argc, argv);         \
    }

// The bytes of a report, as a board logs them or vantrelctl's fake records them.
QByteArray bytes(std::initializer_list<uint8_t> values);

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Records every message box that opens while it lives, and closes each one
// with its first button once `whileOpen` (if set) has run inside the box's loop.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher() override;

    QList<ShownBox> boxes;
    std::function<void()> whileOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
