// SPDX-License-Identifier: MIT
#include "settings/PortSettings.h"

#include "ports/PortValues.h"
#include "settings/IniFile.h"

#include <QFile>

#include <cstdlib>
#include <memory>

#include <unistd.h>

static const QString FileName = QStringLiteral("Vant.ini");

// Port 3 uses the section "Port3".
static QString section(int port)
{
    return QStringLiteral("Port%1").arg(port);
}

std::optional<QString> settingsFilePath()
{
    // getcwd with a null buffer and size 0 allocates a buffer that fits, and the unique_ptr frees
    // it.
    const std::unique_ptr<char, decltype(&std::free)> directory(::getcwd(nullptr, 0), &std::free);
    // Older C libraries answer "(unreachable)..." for a directory that is gone.
    if (!directory || directory.get()[0] != '/')
        return std::nullopt;
    // The directory's bytes are decoded in the same way QFile decodes file names.
    return QFile::decodeName(directory.get()) + u'/' + FileName;
}

void loadPortSettings(const std::optional<QString>& path, const std::function<bool(int port)>& isChecked,
                      const std::function<void(int port, bool checked)>& setChecked)
{
    // Reading nothing keeps every value and every box as it is.
    if (!path)
        return;
    IniFile ini(*path);
    for (int port = 1; port <= PortCount; ++port)
        PortTime[port] = ini.readInteger(section(port), u"Time", PortTime[port]);
    // Each box is set before the next port is read.
    for (int port = 1; port <= PortCount; ++port)
        setChecked(port, ini.readBool(section(port), u"Check", isChecked(port)));
}

void savePortSettings(const std::optional<QString>& path, const std::function<bool(int port)>& isChecked)
{
    // Without a path the message can name only the file name.
    if (!path)
        throwUnableToWrite(FileName);
    // The first write reads the file and throws if it exists but cannot be read. Writes only edit
    // the text in memory, and save touches the file once.
    IniFile ini(*path);
    for (int port = 1; port <= PortCount; ++port)
        ini.writeInteger(section(port), u"Time", PortTime[port]);
    for (int port = 1; port <= PortCount; ++port)
        ini.writeBool(section(port), u"Check", isChecked(port));
    ini.save();
}
