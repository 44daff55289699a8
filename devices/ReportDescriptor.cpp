// SPDX-License-Identifier: MIT
#include "devices/ReportDescriptor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// The global items that decide the size of a report.
struct Globals {
    uint32_t reportSize = 0;    // bits per field
    uint32_t reportCount = 0;   // fields per item
    uint32_t reportId = 0;
};

// Push nests far less deeply than this in any real descriptor.
constexpr size_t MaxPushDepth = 32;

constexpr uint64_t saturatedAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

} // namespace

uint16_t outputReportByteLength(const uint8_t* descriptor, size_t size)
{
    Globals globals;
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> outputBits;   // by report ID

    size_t pos = 0;
    while (pos < size) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == 0xFE) {
            // Long item: size byte, tag byte, then the data.
            if (size - pos < 3)
                break;
            const size_t length = descriptor[pos + 1];
            if (size - pos - 3 < length)
                break;
            pos += 3 + length;
            continue;
        }
        const size_t length = (prefix & 3) == 3 ? 4 : prefix & 3;
        if (size - pos - 1 < length)
            break;
        uint32_t value = 0;
        for (size_t i = 0; i < length; ++i)
            value |= uint32_t(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + length;

        switch (prefix & 0xFC) {
        case 0x90:   // Main: Output
            outputBits[globals.reportId] = saturatedAdd(outputBits[globals.reportId],
                                                        uint64_t(globals.reportSize) * globals.reportCount);
            break;
        case 0x74:   // Global: Report Size
            globals.reportSize = value;
            break;
        case 0x84:   // Global: Report ID
            globals.reportId = value;
            break;
        case 0x94:   // Global: Report Count
            globals.reportCount = value;
            break;
        case 0xA4:   // Global: Push
            if (stack.size() < MaxPushDepth)
                stack.push_back(globals);
            break;
        case 0xB4:   // Global: Pop
            if (!stack.empty()) {
                globals = stack.back();
                stack.pop_back();
            }
            break;
        default:
            break;
        }
    }

    uint64_t largestBits = 0;
    for (const auto& [id, bits] : outputBits)
        largestBits = std::max(largestBits, bits);
    if (largestBits == 0)
        return 0;
    const uint64_t bytes = largestBits / 8 + (largestBits % 8 != 0) + 1;
    return uint16_t(std::min<uint64_t>(bytes, std::numeric_limits<uint16_t>::max()));
}
