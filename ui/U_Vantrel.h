// SPDX-License-Identifier: MIT
#pragma once

#include "devices/DeviceList.h"
#include "ports/PortValues.h"

#include <QMainWindow>

#include <cstdint>

class DeviceListBox;
class HidCtl;
class HidDevice;
class HidSystem;
class PowerButton;
class StatusBar;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTimer;

// The main window: the device list, the eight port panels, the menu and the
// status bar. It owns the HID controller and the eight countdown timers.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(HidSystem& hid, QWidget* parent = nullptr);
    ~TForm1() override;

    // Writes one output report to the device of the selected device-list
    // entry; false when nothing was delivered. Callers ignore the result; the
    // third status panel says why the report did not reach the board, and
    // is emptied by the next report that does.
    bool ReportWrite(uint8_t reportId, uint8_t first, uint8_t second);
    // Takes the port state from an input report's data: the last data byte.
    void ShowRead(HidDevice* device, uint8_t reportId, const uint8_t* data, uint16_t size);

    // Port channels, for port n = 1 to 8.
    void PortBtnClick(int n);
    void TimerTimer(int n);
    void PCheckBoxClick(int n);

    void AResetPortExecute();
    void AReadPortExecute();
    void ASetupTimeExecute();
    void AboutClick();
    void N1Click();

    bool HidCtlEnumerate(HidDevice& device, int idx);
    void HidCtlDeviceChange();
    void HidCtlDeviceDataError(HidDevice* device, uint32_t error);

    void LoadSettings();
    void SaveSettings();

    // The device list as the port commands see it.
    const DeviceList& devices() const { return m_devices; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void GroupBoxOutMouseMove(int n);
    void GroupBox1MouseMove();
    void StatusBar1MouseMove();

    void createMenu();
    void createPortPanel(int n, QWidget* parent, int left, int top);
    void setCountdownText(int n, const QString& text);
    void showSelection();
    void showWriteAccess();

    HidDevice* SelectedDevice = nullptr;
    DeviceList m_devices;
    bool m_placed = false;

    ::HidCtl* HidCtl = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    DeviceListBox* DevListBox = nullptr;
    StatusBar* StatusBar1 = nullptr;
    PerPort<QGroupBox*> GroupBoxOut;
    PerPort<PowerButton*> PortBtn;
    PerPort<QCheckBox*> PCheckBox;
    PerPort<QLabel*> PLabel;
    PerPort<QLabel*> PLabel2;
    PerPort<QTimer*> Timer;
};
