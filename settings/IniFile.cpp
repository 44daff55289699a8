// SPDX-License-Identifier: MIT
#include "settings/IniFile.h"

#include "settings/IntegerSyntax.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

static bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

static QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A UTF-8 byte-order mark at the start is no part of the first line; it stays
// where it is.
static qsizetype textBegin(const QByteArray& text)
{
    return text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// Where the line that starts at `pos` ends: at its "\n", "\r\n" or lone "\r",
// or at the end of the text.
static qsizetype lineEndAt(const QByteArray& text, qsizetype pos)
{
    const auto end = std::find_if(text.begin() + pos, text.end(), [](char c) { return c == '\n' || c == '\r'; });
    return end - text.begin();
}

static qsizetype lineEndSize(const QByteArray& text, qsizetype end)
{
    if (end == text.size())
        return 0;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
}

static char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

static bool sameName(QByteArrayView name, QByteArrayView wanted)
{
    return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// Where a key is, or where it would go.
struct IniText::Place {
    bool sectionFound = false;
    // Just after the last key line of the section, or after its header line
    // when it has no keys: where a missing key is added.
    qsizetype keysEnd = -1;
    // The key's value, blanks around it excluded; -1 when the key is missing.
    qsizetype valueBegin = -1;
    qsizetype valueEnd = -1;
};

IniText::IniText(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

IniText::Place IniText::find(QByteArrayView section, QByteArrayView key) const
{
    Place place;
    bool inSection = false;
    const qsizetype size = m_bytes.size();
    for (qsizetype pos = textBegin(m_bytes); pos < size;) {
        const qsizetype end = lineEndAt(m_bytes, pos);
        const qsizetype next = end + lineEndSize(m_bytes, end);
        qsizetype begin = pos;
        while (begin < end && isBlank(m_bytes[begin]))
            ++begin;
        pos = next;
        const QByteArrayView line(m_bytes.constData() + begin, end - begin);

        if (line.startsWith('[')) {
            if (const qsizetype close = line.indexOf(']'); close > 0) {
                if (place.sectionFound)
                    break; // the first section of that name is the one
                inSection = sameName(trimmed(line.sliced(1, close - 1)), section);
                if (inSection) {
                    place.sectionFound = true;
                    place.keysEnd = next;
                }
                continue;
            }
        }
        if (!inSection || line.startsWith(';'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        place.keysEnd = next;
        if (sameName(trimmed(line.first(equals)), key)) {
            const QByteArrayView value = trimmed(line.sliced(equals + 1));
            place.valueBegin = value.constData() - m_bytes.constData();
            place.valueEnd = place.valueBegin + value.size();
            break;
        }
    }
    return place;
}

QString IniText::value(QStringView section, QStringView key) const
{
    const Place place = find(section.toUtf8(), key.toUtf8());
    if (place.valueBegin < 0)
        return {};
    const auto value = QByteArrayView(m_bytes).sliced(place.valueBegin, place.valueEnd - place.valueBegin);
    return QString::fromUtf8(value).left(ReadBufferSize - 1);
}

// The line end of the text's first line; "\n" when it has none.
QByteArray IniText::lineEnd() const
{
    const qsizetype end = lineEndAt(m_bytes, textBegin(m_bytes));
    return end < m_bytes.size() ? m_bytes.mid(end, lineEndSize(m_bytes, end)) : QByteArrayLiteral("\n");
}

// Inserts `lines`, each followed by a line end, at a line start or at the end.
void IniText::insertLines(qsizetype at, QByteArray lines)
{
    const QByteArray end = lineEnd();
    lines.replace('\n', end);
    // An unfinished last line is ended first. A last "\r" ends it when the
    // text's lines end in "\r"; otherwise it only needs its "\n".
    if (at == m_bytes.size() && m_bytes.size() > textBegin(m_bytes) && !m_bytes.endsWith('\n')
        && !(m_bytes.endsWith('\r') && end == "\r"))
        lines.prepend(m_bytes.endsWith('\r') ? QByteArray("\n") : end);
    // New lines that end in a lone "\r" just before a "\n" would join their
    // last "\r" and that "\n" into one line end: the last one takes "\r\n".
    if (end == "\r" && at < m_bytes.size() && m_bytes[at] == '\n')
        lines.append('\n');
    m_bytes.insert(at, lines);
}

void IniText::setValue(QStringView section, QStringView key, QStringView value)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const Place place = find(sectionName, keyName);
    if (place.valueBegin >= 0)
        m_bytes.replace(place.valueBegin, place.valueEnd - place.valueBegin, value.toUtf8());
    else if (place.sectionFound)
        insertLines(place.keysEnd, keyName + '=' + value.toUtf8() + '\n');
    else
        insertLines(m_bytes.size(), '[' + sectionName + "]\n" + keyName + '=' + value.toUtf8() + '\n');
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

IniText& IniFile::text()
{
    if (!m_text) {
        RegularFileRead file = readRegularFile(m_path);
        // A file that exists but cannot be read must not be replaced by one
        // that holds only what was written.
        m_unreadable = file.exists && !file.read;
        m_text.emplace(std::move(file.bytes));
    }
    return *m_text;
}

void throwUnableToWrite(const QString& path)
{
    throw std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString());
}

QString IniFile::readString(QStringView section, QStringView key)
{
    return text().value(section, key);
}

int32_t IniFile::readInteger(QStringView section, QStringView key, int32_t fallback)
{
    return toIntegerOr(readString(section, key), fallback);
}

bool IniFile::readBool(QStringView section, QStringView key, bool fallback)
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(QStringView section, QStringView key, QStringView value)
{
    IniText& ini = text();
    if (m_unreadable)
        throwUnableToWrite(m_path);
    ini.setValue(section, key, value);
    m_changed = true;
}

void IniFile::writeInteger(QStringView section, QStringView key, int32_t value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(QStringView section, QStringView key, bool value)
{
    writeString(section, key, value ? u"1" : u"0");
}

void IniFile::save()
{
    if (!m_changed)
        return;
    if (!writeRegularFile(m_path, m_text->bytes()))
        throwUnableToWrite(m_path);
    m_changed = false;
}
