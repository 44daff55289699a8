#pragma once

#include <QMainWindow>

class HidSystem;

// The main window: the device list, the eight port panels, the menu and the status bar.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(HidSystem& hid, QWidget* parent = nullptr);
};
