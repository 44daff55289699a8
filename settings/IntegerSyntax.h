// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The integer syntax of settings values and of the timer edit: leading
// blanks, at most one sign, then a decimal number or a hexadecimal one
// ("$", "x", "X", "0x" or "0X" and at most eight significant digits, taken
// as 32-bit two's complement), and nothing after it.
std::optional<int32_t> parseInteger(QStringView text);

// The value of `text`, or `fallback` when it is no integer.
int32_t toIntegerOr(QStringView text, int32_t fallback);

// The value of `text`, or 0 when it is no integer: how the timer dialog's
// numeric edit reads its text.
inline int32_t toIntegerOrZero(QStringView text)
{
    return toIntegerOr(text, 0);
}

// The value of `text`; throws std::runtime_error with the message
// "'<text>' is not a valid integer value" when it is no integer.
int32_t toInteger(QStringView text);
