// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <optional>

// The settings file: the countdown time and the auto-off choice of each port.

// "Vant.ini" in the process's current directory as the system reports it,
// asked for afresh at every call; none when the system cannot tell (the
// directory has been removed).
std::optional<QString> settingsFilePath();

// Reads PortTime[n] for n = 1..8, each with its present value as fallback,
// then for n = 1..8 the auto-off choice with the present state `isChecked(n)`
// as fallback, handing each result to `setChecked(n, ...)` before the next
// port is read. A missing file, section or key, or a value that is no
// integer, keeps what is there; nothing is reported and no file is created.
// Without a path nothing is read.
void loadPortSettings(const std::optional<QString>& path, const std::function<bool(int port)>& isChecked,
                      const std::function<void(int port, bool checked)>& setChecked);

// Writes PortTime[n] for n = 1..8 as "Time", then the states `isChecked(n)`
// as "Check", each into the section "Port<n>". Throws std::runtime_error
// ("Unable to write to <path>") when the file cannot be written, or without a
// path ("Unable to write to Vant.ini"); the file then stays as it was.
void savePortSettings(const std::optional<QString>& path, const std::function<bool(int port)>& isChecked);
