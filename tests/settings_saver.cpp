// SPDX-License-Identifier: MIT
// Saves the settings file in the current directory over and over until it is
// killed, alternating two sets of values: port n's time is n and its box
// unchecked, then port n's time is 1000000 * n and its box checked. Writes one
// "." to standard output after each completed save.

#include "ports/PortValues.h"
#include "settings/PortSettings.h"

#include <cstdio>

int main()
{
    for (bool second = false;; second = !second) {
        for (int port = 1; port <= PortCount; ++port)
            PortTime[port] = second ? 1000000 * port : port;
        savePortSettings(settingsFilePath(), [second](int) { return second; });
        std::fputc('.', stdout);
        std::fflush(stdout);
    }
}
