// SPDX-License-Identifier: MIT
// Timer dialog: cost of one opening (create, show, close, free), resident
// memory over many openings, and a paste of a large clipboard text into the
// numeric edit. Run with QT_QPA_PLATFORM=offscreen.
#include "settings/IntegerSyntax.h"
#include "settings/U_Time.h"
#include "ui/Application.h"
#include "widgets/NumericEdit.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

static long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    long size = 0, resident = 0;
    QTextStream(&statm) >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 640, 480);
    mainWindow.show();

    constexpr int openings = 2000;
    auto open = [&] {
        TPTime PTime(&mainWindow);
        PTime.show();
        QCoreApplication::processEvents();
        PTime.close();
    };
    for (int i = 0; i < 100; ++i)
        open();
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < openings; ++i)
        open();
    const double perOpening = double(timer.nsecsElapsed()) / openings / 1000.0;
    const long after = residentKiB();
    std::printf("opening: %.1f us each over %d; resident %ld KiB before, %ld KiB after\n", perOpening, openings, before,
                after);

    NumericEdit edit(toIntegerOrZero, &mainWindow);
    for (const qsizetype length : {qsizetype(1) << 10, qsizetype(1) << 20, qsizetype(1) << 24}) {
        // Digits, then signs: each sign after the first of its kind is dropped.
        QString text(length, u'1');
        for (qsizetype i = length / 2; i < length; ++i)
            text[i] = i % 2 ? u'-' : u'+';
        QGuiApplication::clipboard()->setText(text);
        edit.selectAll();
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        timer.restart();
        QCoreApplication::sendEvent(&edit, &paste);
        std::printf("paste of %lld characters: %.2f ms, shows \"%s\"\n", static_cast<long long>(length),
                    double(timer.nsecsElapsed()) / 1e6, qPrintable(edit.text()));
    }
    return 0;
}
