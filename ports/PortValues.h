// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Values shared by the whole program, one set per run.

inline constexpr int PortCount = 8;

// One value per port, indexed by the port number 1 to 8.
template <typename T>
struct PerPort {
    std::array<T, PortCount> values{};
    T& operator[](int port) { return values.at(port - 1); }
    const T& operator[](int port) const { return values.at(port - 1); }
};

// Countdown time of each port in seconds: loaded from and saved to the
// settings file, edited in the timer dialog, read when a port is switched on.
extern PerPort<int32_t> PortTime;
// Remaining count of each port's running countdown.
extern PerPort<int32_t> PortRemaining;
// Bit n-1 set: port n is recorded as on.
extern int32_t PortState;

// Captions of the power buttons and the auto-off boxes.
extern const QString CaptionOn;
extern const QString CaptionOff;

// 0x01 for port 1 up to 0x80 for port 8.
constexpr uint8_t portMask(int port)
{
    return uint8_t(1u << (port - 1));
}
