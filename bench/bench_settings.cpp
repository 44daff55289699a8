// SPDX-License-Identifier: MIT
// Time of one load and one save of the settings file (a replacement, and a
// write in place for a file with two links), and of the sixteen in-memory
// edits of a save, in a temporary directory.

#include "ports/PortValues.h"
#include "settings/IniFile.h"
#include "settings/PortSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

template <typename F>
static void measure(const char* what, int runs, F&& run)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run(i);
    std::printf("%-40s %10.1f us\n", what, double(timer.nsecsElapsed()) / runs / 1000.0);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    const auto checked = [](int port) { return port % 2 == 1; };
    PortTime.values = {30, 0, 15, 0, 0, 0, 0, 3600};
    savePortSettings(settingsFilePath(), checked);

    measure("load", 2000, [&](int) { loadPortSettings(settingsFilePath(), checked, [](int, bool) {}); });
    measure("save (synced replacement of the file)", 200, [&](int i) {
        PortTime[8] = i;
        savePortSettings(settingsFilePath(), checked);
    });
    // A second name makes every save write the file in place.
    if (::link("Vant.ini", "other.ini") != 0)
        return 1;
    measure("save in place (file with two links)", 200, [&](int i) {
        PortTime[8] = i;
        savePortSettings(settingsFilePath(), checked);
    });
    QFile file(settingsFilePath().value());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const IniText saved(file.readAll());
    measure("sixteen edits in memory", 20000, [&](int i) {
        IniText text = saved;
        for (int port = 1; port <= PortCount; ++port)
            text.setValue(QStringLiteral("Port%1").arg(port), u"Time", QString::number(i));
        for (int port = 1; port <= PortCount; ++port)
            text.setValue(QStringLiteral("Port%1").arg(port), u"Check", u"1");
    });
    return 0;
}
