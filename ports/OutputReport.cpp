// SPDX-License-Identifier: MIT
#include "ports/OutputReport.h"

#include "devices/HidCtl.h"

#include <algorithm>

std::vector<uint8_t> outputReport(uint8_t reportId, uint8_t first, uint8_t second, uint16_t length)
{
    // At least 65 bytes keeps the three writes below in range for a declared length of 0, 1 or 2;
    // a length of 100 gives 100 bytes.
    std::vector<uint8_t> buffer(std::max<size_t>(65, length), 0);
    buffer[0] = reportId;
    buffer[1] = first;
    buffer[2] = second;
    return buffer;
}

WriteResult sendOutputReport(HidDevice* device, uint8_t reportId, uint8_t first, uint8_t second)
{
    if (!device)
        return {};
    const uint16_t length = device->outputReportByteLength();
    const auto report = outputReport(reportId, first, second, length);
    // Only the declared length is passed on, not the buffer's size.
    return device->writeReport(report.data(), length);
}
