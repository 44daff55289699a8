// SPDX-License-Identifier: MIT
// Loads, edits and saves arbitrary text as a real settings file on disk,
// named directly, as one of two hard links, or through a symbolic link: the
// save succeeds, every written key reads back as written, and every line that
// the save must keep is still there, byte for byte and in its order; the
// save only changes the values of key lines and adds lines of its own.

#include "settings/IniFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

static void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Line {
    QByteArrayView text;
    // "\n", "\r\n", "\r", or empty for a last line without one.
    QByteArrayView end;
};

// The lines after a UTF-8 byte-order mark, which belongs to no line.
static QList<Line> linesOf(const QByteArray& bytes)
{
    QList<Line> lines;
    QByteArrayView all(bytes);
    if (all.startsWith("\xEF\xBB\xBF"))
        all = all.sliced(3);
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != '\n' && all[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < all.size())
            next += all[next] == '\r' && next + 1 < all.size() && all[next + 1] == '\n' ? 2 : 1;
        lines.append({all.sliced(pos, end - pos), all.sliced(end, next - end)});
        pos = next;
    }
    return lines;
}

static QByteArrayView name(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    return equals < 0 ? QByteArrayView() : line.first(equals).trimmed();
}

// A key line whose value a save may have replaced: the same bytes up to and
// including the "=".
static bool replacedValue(QByteArrayView before, QByteArrayView after)
{
    const QByteArrayView key = name(before);
    if (key.compare("Time", Qt::CaseInsensitive) != 0 && key.compare("Check", Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype equals = before.indexOf('=');
    return after.indexOf('=') == equals && after.first(equals + 1) == before.first(equals + 1);
}

struct Key {
    QString section;
    QString name;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the system offers it: syncing a disk would take most
    // of the time.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/fuzz_settingsfile-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_settingsfile-XXXXXX"));
    check(dir.isValid());
    const QDir top(dir.path());
    const QString path = top.filePath("Vant.ini");
    for (const QString& entry : top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        check(QFile::remove(top.filePath(entry)));

    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    // The file named directly, as one of two hard links, or through a link.
    const int kind = size ? data[0] % 3 : 0;
    const QString file = kind == 0 ? path : top.filePath(kind == 1 ? "other.ini" : "target.ini");
    {
        QFile out(file);
        check(out.open(QIODevice::WriteOnly) && out.write(before) == before.size());
    }
    if (kind == 1)
        check(::link(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()) == 0);
    if (kind == 2)
        check(QFile::link("target.ini", path));

    std::array<Key, 16> keys;
    std::array<QString, 16> values;
    QList<QByteArray> added;
    for (int i = 0; i < 16; ++i) {
        keys[i] = {QStringLiteral("Port%1").arg(i / 2 + 1), i % 2 ? QStringLiteral("Check") : QStringLiteral("Time")};
        values[i] = QString::number(-7919 * qint64(i + 1) - qint64(size));
        added.append('[' + keys[i].section.toUtf8() + ']');
        added.append(keys[i].name.toUtf8() + '=' + values[i].toUtf8());
    }
    {
        IniFile ini(path);
        for (const Key& key : keys)
            check(ini.readString(key.section, key.name).size() < IniText::ReadBufferSize);
        try {
            for (int i = 0; i < 16; ++i)
                ini.writeString(keys[i].section, keys[i].name, values[i]);
            ini.save();
        } catch (const std::runtime_error&) {
            check(false);
        }
    }

    IniFile saved(path);
    for (int i = 0; i < 16; ++i)
        check(saved.readString(keys[i].section, keys[i].name) == values[i]);
    QFile in(file);
    check(in.open(QIODevice::ReadOnly));
    const QByteArray after = in.readAll();
    // A byte-order mark stays in front of the file, and only there.
    check(after.startsWith("\xEF\xBB\xBF") == before.startsWith("\xEF\xBB\xBF"));
    const QList<Line> old = linesOf(before);
    const QList<Line> fresh = linesOf(after);
    qsizetype j = 0;
    for (qsizetype i = 0; i < old.size(); ++i) {
        for (; j < fresh.size() && fresh[j].text != old[i].text && !replacedValue(old[i].text, fresh[j].text); ++j)
            check(added.contains(fresh[j].text));
        check(j < fresh.size());
        // Only an unfinished last line may be finished.
        check(fresh[j].end == old[i].end || (i == old.size() - 1 && fresh[j].end.startsWith(old[i].end)));
        ++j;
    }
    for (; j < fresh.size(); ++j)
        check(added.contains(fresh[j].text));
    return 0;
}
