// SPDX-License-Identifier: MIT
#include "settings/PortSettings.h"

#include "ports/PortValues.h"
#include "settings/IniFile.h"

#include <QDir>

static QString section(int port)
{
    return QStringLiteral("Port%1").arg(port);
}

QString settingsFilePath()
{
    return QDir::currentPath() + QStringLiteral("/Vant.ini");
}

void loadPortSettings(const QString& path, const std::function<bool(int port)>& isChecked,
                      const std::function<void(int port, bool checked)>& setChecked)
{
    IniFile ini(path);
    for (int port = 1; port <= PortCount; ++port)
        PortTime[port] = ini.readInteger(section(port), u"Time", PortTime[port]);
    for (int port = 1; port <= PortCount; ++port)
        setChecked(port, ini.readBool(section(port), u"Check", isChecked(port)));
}

void savePortSettings(const QString& path, const std::function<bool(int port)>& isChecked)
{
    IniFile ini(path);
    for (int port = 1; port <= PortCount; ++port)
        ini.writeInteger(section(port), u"Time", PortTime[port]);
    for (int port = 1; port <= PortCount; ++port)
        ini.writeBool(section(port), u"Check", isChecked(port));
    ini.save();
}
