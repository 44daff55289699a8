// SPDX-License-Identifier: MIT
#include "ctl/Ctl.h"
#include "devices/LinuxHidSystem.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Qt's argument list starts with the program name, so mid(1) hands runCtl only the user's
// arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LinuxHidSystem hid;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runCtl(app.arguments().mid(1), hid, out, err);
}
