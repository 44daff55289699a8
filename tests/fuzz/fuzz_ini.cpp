// SPDX-License-Identifier: MIT
// Converts arbitrary text with the integer syntax, and reads and edits
// arbitrary INI text: no crash, the conversions agree, the read limit holds,
// and after a series of writes every written key reads back as written.

#include "settings/IniFile.h"
#include "settings/IntegerSyntax.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

static void check(bool condition)
{
    if (!condition)
        std::abort();
}

static void checkInteger(QStringView text)
{
    const auto value = parseInteger(text);
    check(toIntegerOr(text, 4711) == value.value_or(4711));
    try {
        const int32_t strict = toInteger(text);
        check(value && strict == *value);
    } catch (const std::runtime_error&) {
        check(!value);
    }
}

// The sixteen keys of the settings file.
struct Key {
    QString section;
    QString name;
};
static const std::array<Key, 16> Keys = [] {
    std::array<Key, 16> keys;
    for (int i = 0; i < 16; ++i)
        keys[i] = {QStringLiteral("Port%1").arg(i / 2 + 1), i % 2 ? QStringLiteral("Check") : QStringLiteral("Time")};
    return keys;
}();

static std::array<QString, 16> readAll(const IniText& text)
{
    std::array<QString, 16> values;
    for (size_t i = 0; i < Keys.size(); ++i) {
        values[i] = text.value(Keys[i].section, Keys[i].name);
        check(values[i].size() < IniText::ReadBufferSize);
    }
    return values;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkInteger(QString::fromLatin1(bytes));
    checkInteger(QString::fromUtf8(bytes));

    // The input as a whole file, or as the rest of a section or of a value.
    static const QByteArray prefixes[] = {"", "[Port1]\n", "[Port1]\nTime="};
    IniText text(prefixes[size ? data[0] % 3 : 0] + bytes);
    std::array<QString, 16> values = readAll(text);
    for (size_t i = 0; i < Keys.size(); ++i) {
        values[i] = QString::number(qint64(size) * 31 - qint64(i));
        text.setValue(Keys[i].section, Keys[i].name, values[i]);
    }
    check(readAll(text) == values);
    return 0;
}
