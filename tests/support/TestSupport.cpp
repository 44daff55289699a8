// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <iterator>

QByteArray bytes(std::initializer_list<uint8_t> values)
{
    // An initializer_list's elements are contiguous, so they can be copied as one byte run.
    return QByteArray(reinterpret_cast<const char*>(std::data(values)), qsizetype(values.size()));
}

bool displayAvailable()
{
    // Any one of the three variables being non-empty counts as having a display.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    std::fputs("No display: set QT_QPA_PLATFORM=offscreen to run this test without one.\n", stderr);
    return false;
}

MessageBoxCatcher::MessageBoxCatcher()
{
    // An application-wide filter sees events for every object, so boxes opened anywhere are
    // caught.
    qApp->installEventFilter(this);
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    qApp->removeEventFilter(this);
}

bool MessageBoxCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            boxes.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
            QPointer<QMessageBox> guard(box);
            // A zero timer fires once the box's own modal loop is running, so whileOpen runs
            // inside it. The guard covers whileOpen having closed or deleted the box.
            QTimer::singleShot(0, this, [this, guard] {
                if (whileOpen)
                    whileOpen();
                if (guard)
                    guard->buttons().constFirst()->click();
            });
        }
    }
    // Returns false so the Show event still reaches the box.
    return false;
}
