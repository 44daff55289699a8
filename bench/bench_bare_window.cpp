// SPDX-License-Identifier: MIT
// The baseline of bench/startup.sh: a bare main window under the program's
// own application object, of the main window's client size, shown and run.
#include "ui/Application.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bench_bare_window"));
    window.resize(414, 351);
    window.show();
    return app.exec();
}
