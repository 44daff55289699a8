// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QTemporaryDir>

// Where a benchmark of the main window runs: offscreen unless a platform is
// chosen, in an empty working directory (the window loads and saves its
// settings there). Create it before the application object.
class BenchEnvironment {
public:
    BenchEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir::setCurrent(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};
