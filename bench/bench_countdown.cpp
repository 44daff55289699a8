// SPDX-License-Identifier: MIT
// Auto-off precision with real timers: how long ports stay on against the
// T + 1 seconds they should, idle and with the other core busy, and how long
// a click's handler takes to reach the device's write, the first click after
// a rebuild of the device list and later ones.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_countdown

#include "BenchEnvironment.h"
#include "devices/FakeHidSystem.h"
#include "ports/PortValues.h"
#include "ui/Application.h"
#include "widgets/PowerButton.h"
#include "ui/U_Vantrel.h"

#include <QCheckBox>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int Times[] = {0, 1, 5, 30};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void switchOn(TForm1& form, int port)
{
    form.findChild<PowerButton*>(QStringLiteral("PortBtn%1").arg(port))->setActive(true);
    form.PortBtnClick(port);
}

// Switches every port on at once, two ports for each time, and returns the
// on-duration error of each port in milliseconds.
std::vector<double> runCountdowns(TForm1& form, FakeHidSystem& hid)
{
    hid.writes.clear();
    for (int port = 1; port <= PortCount; ++port) {
        PortTime[port] = Times[(port - 1) % 4];
        form.findChild<QCheckBox*>(QStringLiteral("P%1CheckBox").arg(port))->setChecked(true);
    }
    for (int port = 1; port <= PortCount; ++port)
        switchOn(form, port);
    while (hid.writes.size() < 2 * PortCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    std::vector<double> errors;
    for (int port = 1; port <= PortCount; ++port) {
        Clock::time_point on{}, off{};
        for (const auto& write : hid.writes) {
            if (write.bytes[1] != portMask(port))
                continue;
            (write.bytes[0] == 2 ? on : off) = write.at;
        }
        const double onMs = std::chrono::duration<double, std::milli>(off - on).count();
        const double error = onMs - (PortTime[port] + 1) * 1000.0;
        std::printf("  T=%-2d port %d: on %.1f ms, error %+.2f ms\n", PortTime[port], port, onMs, error);
        errors.push_back(error);
    }
    return errors;
}

// Clicks port 8's button and returns the microseconds until the device was asked to write.
double clickToWrite(TForm1& form, FakeHidSystem& hid)
{
    hid.writes.clear();
    auto* button = form.findChild<PowerButton*>(QStringLiteral("PortBtn8"));
    button->setActive(!button->active());
    const auto before = Clock::now();
    form.PortBtnClick(8);
    return std::chrono::duration<double, std::micro>(hid.writes.at(0).at - before).count();
}

} // namespace

int main(int argc, char** argv)
{
    BenchEnvironment environment;
    Application app(argc, argv);

    FakeHidSystem hid;
    hid.attach({"board", 0x0838, 0x0438, u"Vantrel"});
    TForm1 form(hid);
    form.show();
    QCoreApplication::processEvents();

    // Click to write: the handler's time until the device is asked to write,
    // for the first click after a rebuild (a fresh device object opens the
    // device) and for later clicks. Each rebuild is made by another device
    // arriving or leaving.
    std::vector<double> first;
    std::vector<double> later;
    int firstOpens = 0;
    for (int round = 0; round < 1000; ++round) {
        if (round % 2 == 0)
            hid.attach({"passing", 0x1234, 0x5678, u"Passing"});
        else
            hid.detach("passing");
        hid.announce();
        for (int click = 0; click < 3; ++click) {
            const int opens = hid.opens;
            (click == 0 ? first : later).push_back(clickToWrite(form, hid));
            if (click == 0)
                firstOpens += hid.opens - opens;
        }
    }
    std::printf("click to write, first after a rebuild: median %.2f us, max %.2f us (%zu clicks, %.2f opens each)\n",
                median(first), *std::max_element(first.begin(), first.end()), first.size(),
                double(firstOpens) / double(first.size()));
    std::printf("click to write, later clicks: median %.2f us, max %.2f us (%zu clicks)\n", median(later),
                *std::max_element(later.begin(), later.end()), later.size());
    form.AResetPortExecute();

    std::printf("idle:\n");
    std::vector<double> errors = runCountdowns(form, hid);

    std::printf("other core busy:\n");
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        volatile unsigned long spin = 0;
        while (!stop.load(std::memory_order_relaxed))
            spin = spin + 1;
    });
    const std::vector<double> busyErrors = runCountdowns(form, hid);
    stop = true;
    busy.join();
    errors.insert(errors.end(), busyErrors.begin(), busyErrors.end());

    std::vector<double> magnitudes;
    for (double e : errors)
        magnitudes.push_back(std::fabs(e));
    std::printf("countdown: median_error_ms=%.2f max_error_ms=%.2f\n", median(magnitudes),
                *std::max_element(magnitudes.begin(), magnitudes.end()));
    return 0;
}
