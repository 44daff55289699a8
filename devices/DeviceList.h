// SPDX-License-Identifier: MIT
#pragma once

// The list of attached HID devices that the main window shows: one entry per
// device, rebuilt from scratch on every change of the device set, with the
// output board selected automatically.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class HidCtl;
class HidDevice;
struct WriteResult;

// The interface's single-byte code page, Windows-1251. A character it lacks
// becomes "?" (one for a surrogate pair, one for a lone surrogate).
QByteArray toWindows1251(const std::u16string& text);
QString fromWindows1251(const QByteArray& text);

// "Device VID=%.4X PID=%.4X": the name of a device without a product string.
QByteArray fallbackName(uint16_t vendorId, uint16_t productId);

// "READ ERROR: " and the system's text for `error`, its trailing blanks,
// control characters and full stops cut; the text is empty for an unknown code.
QString readErrorText(uint32_t error);

// Why a report did not reach the board, in a few words: "Нет устройства",
// "Нет доступа к " and the device node, or "Ошибка записи: " and the
// system's text for the error (cut as for readErrorText, its number when the
// system has no text). Empty for a delivered report.
QString writeResultText(const WriteResult& result);

struct DeviceEntry {
    QByteArray text;               // Windows-1251, the line the user sees
    HidDevice* device = nullptr;   // claimed for this entry, or none
};

class DeviceList {
public:
    const std::vector<DeviceEntry>& entries() const { return m_entries; }
    // -1 when none.
    int selectedIndex() const { return m_selected; }
    // By the user or the automatic selection; -1 (or any index outside the list) clears.
    void select(int index);
    // The selected entry's device; null when nothing is selected or the entry has none.
    HidDevice* selectedDevice() const;

    // Appends an entry for `device` under its product string, or its fallback
    // name when it has none, and attaches the device claimed at `idx`;
    // returns the entry's position.
    int append(HidCtl& ctl, HidDevice& device, int idx);
    // Gives every entry's device back and removes all entries.
    void clear(HidCtl& ctl);
    // Selects the first entry reading "Device VID=0838 PID=0438", else the
    // first reading "Vantrel", letter case ignored; false when neither is there.
    bool selectBoard();

    // The entry's text for showing.
    QString displayText(int index) const { return fromWindows1251(m_entries.at(size_t(index)).text); }

private:
    std::vector<DeviceEntry> m_entries;
    int m_selected = -1;
};
