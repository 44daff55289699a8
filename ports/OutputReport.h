// SPDX-License-Identifier: MIT
#pragma once

#include "devices/HidSystem.h"

#include <cstdint>
#include <vector>

class HidDevice;

// Report IDs of the board's output reports.
enum ReportId : uint8_t {
    SwitchOnReport = 2,
    SwitchOffReport = 3,
    ResetReport = 4,
};

// First data byte of the reset report.
inline constexpr uint8_t ResetCode = 0x4D;

// The bytes of one output report for a device that declares `length` bytes:
// report ID and the two data bytes first, zeros after them. The buffer holds
// at least 65 bytes and grows for a device that declares more.
std::vector<uint8_t> outputReport(uint8_t reportId, uint8_t first, uint8_t second, uint16_t length);

// Sends one output report to `device`: asks for its declared length, builds
// the report with outputReport and writes that many bytes. The one path by
// which every command reaches a board; NoDevice when `device` is null.
WriteResult sendOutputReport(HidDevice* device, uint8_t reportId, uint8_t first, uint8_t second);
