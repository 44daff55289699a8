// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The output report length that a HID report descriptor declares: the size of
// its largest Output report in bytes plus one byte for the report ID (counted
// even when the device numbers no reports, where the ID byte is 0); 0 when it
// declares no Output report. Any byte sequence is accepted: items that run
// past the end are ignored, and a length beyond 16 bits reads as 0xFFFF.
uint16_t outputReportByteLength(const uint8_t* descriptor, size_t size);
