// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The text of an INI file, read and edited the way the Windows private-profile
// functions do it. A section begins with a line "[name]", a key is a line
// "name=value". Section and key names (UTF-8 in the file) match regardless of
// the case of their ASCII letters; blanks and tabs around names and values are
// not part of them; a line whose first non-blank character is ";" is a
// comment. Of repeated sections or keys the first one counts. A line ends in
// "\n", "\r\n" or a lone "\r"; a UTF-8 byte-order mark at the start is no part
// of the first line. Every byte that an edit does not replace is kept, line
// ends and byte-order mark included.
class IniText {
public:
    // Values are read through a buffer of this many characters, the
    // terminating zero included.
    static constexpr qsizetype ReadBufferSize = 2048;

    IniText() = default;
    explicit IniText(QByteArray bytes);

    const QByteArray& bytes() const { return m_bytes; }

    // The key's value, at most ReadBufferSize - 1 characters of it; the empty
    // text when the section or the key does not exist.
    QString value(QStringView section, QStringView key) const;

    // Replaces the value of a key that exists in place; adds a missing key
    // after the last key of its section, and a missing section at the end.
    // New lines take the line end of the text's first line.
    void setValue(QStringView section, QStringView key, QStringView value);

private:
    struct Place;
    Place find(QByteArrayView section, QByteArrayView key) const;
    QByteArray lineEnd() const;
    void insertLines(qsizetype at, QByteArray lines);

    QByteArray m_bytes;
};

// Throws std::runtime_error("Unable to write to <path>").
[[noreturn]] void throwUnableToWrite(const QString& path);

// The settings file's access object, bound to one path for one load or save.
// Binding touches no file. The file is read on first use, once; a file that
// is missing or cannot be read (see readRegularFile) reads as empty. Writes
// are collected in memory and stored together by save(), in the ways that
// writeRegularFile describes.
class IniFile {
public:
    explicit IniFile(QString path);

    QString readString(QStringView section, QStringView key);
    // The value in the integer syntax, `fallback` when it is no integer.
    int32_t readInteger(QStringView section, QStringView key, int32_t fallback);
    // True when the value is an integer other than 0; `fallback` decides for a
    // value that is no integer.
    bool readBool(QStringView section, QStringView key, bool fallback);

    // Each write throws std::runtime_error("Unable to write to <path>") when
    // the file exists but cannot be read, since storing only what was written
    // would lose the rest of it.
    void writeString(QStringView section, QStringView key, QStringView value);
    void writeInteger(QStringView section, QStringView key, int32_t value);
    void writeBool(QStringView section, QStringView key, bool value);

    // Stores the written text as the whole file. Does nothing when nothing was
    // written. Throws std::runtime_error("Unable to write to <path>") when the
    // file cannot be written, and leaves it as it was then.
    void save();

private:
    IniText& text();

    QString m_path;
    std::optional<IniText> m_text;
    bool m_unreadable = false;
    bool m_changed = false;
};
