// SPDX-License-Identifier: MIT
// The main window's device-list rebuild (give every device back, clear,
// enumerate, fill the list box, select the board) over 1000 in-memory
// devices, the board last. Run by hand:
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_rebuild

#include "BenchEnvironment.h"
#include "devices/FakeHidSystem.h"
#include "ui/Application.h"
#include "ui/U_Vantrel.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    BenchEnvironment environment;
    Application app(argc, argv);
    constexpr int Devices = 1000;
    constexpr int Runs = 51;

    FakeHidSystem hid;
    for (int i = 0; i < Devices; ++i) {
        FakeDevice device;
        device.identity = "/sys/devices/virtual/hidraw/hidraw" + std::to_string(i);
        device.vendorId = uint16_t(i);
        device.productId = uint16_t(i * 7);
        // Half with product strings (some Cyrillic), half under the fallback name.
        if (i % 2 == 0)
            device.product = i % 4 == 0 ? u"Пульт управления" : u"USB Receiver";
        if (i == Devices - 1)
            device.product = u"Vantrel";
        hid.attach(device);
    }
    TForm1 form(hid);
    form.show();
    QCoreApplication::processEvents();

    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        form.HidCtlDeviceChange();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (form.devices().entries().size() != size_t(Devices) || form.devices().selectedIndex() != Devices - 1)
            return 1;
    }
    std::nth_element(times.begin(), times.begin() + Runs / 2, times.end());
    std::printf("rebuild: devices=%d median_ms=%.3f\n", Devices, times[Runs / 2]);
    return 0;
}
