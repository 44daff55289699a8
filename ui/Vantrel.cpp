// SPDX-License-Identifier: MIT
#include "devices/LinuxHidSystem.h"
#include "ui/Application.h"
#include "ui/U_Vantrel.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // Declared before the window, which takes it by reference, the HID system is destroyed after
    // the window.
    LinuxHidSystem hid;
    TForm1 Form1(hid);
    Form1.show();
    return app.exec();
}
