// SPDX-License-Identifier: MIT
#include "settings/IntegerSyntax.h"

#include <stdexcept>

// 0 to 15 for a hex digit in either case; -1 for any other character.
static int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<int32_t> parseInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, so a leading tab makes the text no integer. A trailing blank also
    // fails, since the digit loops reject it.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Catches empty text, text of spaces only, and a lone sign.
    if (i == n)
        return std::nullopt;

    bool hex = false;
    if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
        hex = true;
        ++i;
    } else if (text[i] == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return std::nullopt;

    if (hex) {
        uint32_t value = 0;
        // Leading zeros are not counted. "$000000001" passes, nine digits that begin with a
        // non-zero one fail, and eight digits always fit in 32 bits.
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text[i].unicode());
            if (digit < 0)
                return std::nullopt;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = value << 4 | uint32_t(digit);
        }
        // Negating in unsigned arithmetic gives two's complement: "$FFFFFFFF" is -1, and so is
        // "-$1".
        return int32_t(negative ? 0u - value : value);
    }

    // Decimal: the magnitude may reach 2^31 only with a minus sign.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const uint32_t digit = c - u'0';
        // This tests value * 10 + digit <= limit without overflow. With the limit 2147483647 and
        // value 214748364, digit 7 passes ((2147483647 - 7) / 10 = 214748364) but 8 fails. Under a
        // minus sign 8 passes and yields INT32_MIN.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return int32_t(negative ? 0u - value : value);
}

int32_t toIntegerOr(QStringView text, int32_t fallback)
{
    return parseInteger(text).value_or(fallback);
}

int32_t toInteger(QStringView text)
{
    if (const auto value = parseInteger(text))
        return *value;
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}
