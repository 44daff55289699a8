// SPDX-License-Identifier: MIT
#include "devices/DeviceList.h"

#include "devices/HidCtl.h"
#include "devices/HidSystem.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Windows-1251 bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// ASCII maps to itself and U+0410 to U+044F map by offset to 0xC0 to 0xFF (U+0430 gives 0xE0).
// Anything else is searched in the table, where position i gives byte 0x80 + i. A character found
// nowhere becomes '?'.
char toByte(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    for (size_t i = 0; i < HighHalf.size(); ++i)
        if (HighHalf[i] == c)
            return char(0x80 + i);
    return '?';
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

QByteArray toWindows1251(const std::u16string& text)
{
    QByteArray result;
    // One byte per UTF-16 unit is an upper bound, since a surrogate pair yields a single byte.
    result.reserve(qsizetype(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        // A valid pair is reduced to its low half. That half lies outside the offset range and the
        // table, so the pair yields one '?'. A lone surrogate reaches toByte unchanged and also
        // yields '?'.
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            ++i;
        result.append(toByte(text[i]));
    }
    return result;
}

QString fromWindows1251(const QByteArray& text)
{
    QString result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = uint8_t(c);
        // Every byte decodes to exactly one character: below 0x80 unchanged, 0x80 to 0xBF through
        // the table, and 0xC0 to 0xFF by offset (0xE0 gives U+0430).
        if (byte < 0x80)
            result.append(QChar(byte));
        else if (byte < 0xC0)
            result.append(QChar(HighHalf[byte - 0x80]));
        else
            result.append(QChar(char16_t(0x0410 + (byte - 0xC0))));
    }
    return result;
}

QByteArray fallbackName(uint16_t vendorId, uint16_t productId)
{
    // number(…, 16).toUpper() gives uppercase hex without leading zeros, and rightJustified pads
    // it to four digits. For example, vendor 0x838 gives "0838".
    return QByteArray("Device VID=") + QByteArray::number(vendorId, 16).toUpper().rightJustified(4, '0')
         + " PID=" + QByteArray::number(productId, 16).toUpper().rightJustified(4, '0');
}

namespace {

// The system's text for `error`, its trailing blanks, control characters
// and full stops cut; empty for an unknown code.
QString systemErrorText(uint32_t error)
{
    // strerrordesc_np takes an int, so a code above INT32_MAX counts as unknown. A null answer for
    // an unknown code becomes empty text.
    const char* description = error <= uint32_t(INT32_MAX) ? strerrordesc_np(int(error)) : nullptr;
    QByteArray text(description ? description : "");
    // Bytes at or below 32 cover the space and control characters. For example, a text ending in
    // ".\n" loses both.
    while (!text.isEmpty() && (uint8_t(text.back()) <= 32 || text.back() == '.'))
        text.chop(1);
    return QString::fromUtf8(text);
}

} // namespace

QString readErrorText(uint32_t error)
{
    return QStringLiteral("READ ERROR: ") + systemErrorText(error);
}

QString writeResultText(const WriteResult& result)
{
    switch (result.status) {
    case WriteResult::Delivered:
        return {};
    case WriteResult::NoDevice:
    case WriteResult::Gone:
        return QStringLiteral("Нет устройства");
    case WriteResult::NoAccess:
        return QStringLiteral("Нет доступа к ") + QString::fromUtf8(result.node);
    case WriteResult::Failed:
        break;
    }
    // Only Failed falls through the switch. A negative error such as -1 becomes 4294967295, which
    // is above INT32_MAX, so no text is found and "Ошибка записи: -1" is returned.
    const QString text = systemErrorText(uint32_t(result.error));
    return QStringLiteral("Ошибка записи: ") + (text.isEmpty() ? QString::number(result.error) : text);
}

void DeviceList::select(int index)
{
    // An index outside the list, including a stale one after the list shrank, clears the selection
    // rather than keeping it.
    m_selected = index >= 0 && size_t(index) < m_entries.size() ? index : -1;
}

HidDevice* DeviceList::selectedDevice() const
{
    // select, selectBoard and clear keep m_selected inside the list or at -1, so the index is
    // valid here. The entry's device may still be null.
    return m_selected >= 0 ? m_entries[size_t(m_selected)].device : nullptr;
}

int DeviceList::append(HidCtl& ctl, HidDevice& device, int idx)
{
    const std::u16string product = device.productString();
    // The text is stored as Windows-1251 bytes. A device with an empty product string, vendor
    // 0x0838 and product 0x0438 is named "Device VID=0838 PID=0438", which selectBoard looks for.
    m_entries.push_back({product.empty() ? fallbackName(device.vendorId(), device.productId())
                                         : toWindows1251(product)});
    const int position = int(m_entries.size()) - 1;
    // claim returns null for an index outside the controller's list or a device claimed already,
    // so the entry may have no device. The entry is pushed either way, and its position is
    // returned.
    m_entries[size_t(position)].device = ctl.claim(idx);
    return position;
}

void DeviceList::clear(HidCtl& ctl)
{
    // giveBack ignores null and unclaimed devices and destroys each claimed object, so these
    // pointers must not be used after the loop.
    for (const DeviceEntry& entry : m_entries)
        ctl.giveBack(entry.device);
    m_entries.clear();
    m_selected = -1;
}

// As the list's exact search: the whole text equals the key, ASCII letter
// case aside, nothing trimmed; the first key wins wherever its match stands.
bool DeviceList::selectBoard()
{
    for (const char* key : {"Device VID=0838 PID=0438", "Vantrel"})
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].text.compare(key, Qt::CaseInsensitive) == 0) {
                m_selected = int(i);
                return true;
            }
    return false;
}
