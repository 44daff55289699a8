// SPDX-License-Identifier: MIT
#include "devices/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes, empty input included, to the descriptor parser; only a crash fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    outputReportByteLength(data, size);
    return 0;
}
