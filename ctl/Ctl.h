// SPDX-License-Identifier: MIT
#pragma once

// vantrelctl: the board from the shell and from scripts. The board is found,
// opened and written exactly as the window does it: the same controller, the
// same device list and selection, the same output reports.

#include <QStringList>

class HidSystem;
class QTextStream;

// Exit statuses.
enum CtlStatus {
    CtlDone = 0,           // every report reached the board
    CtlNotDelivered = 1,   // a report did not (no board, no access, a failed write)
    CtlUsage = 2,          // the command line is wrong; nothing was opened
};

// Runs one command line (without the program's name) against `system`:
// normal output goes to `out`, messages to `err`. Returns the exit status;
// a pulse ended by SIGINT or SIGTERM returns 128 + the signal's number once
// the port has been switched off. Needs a QCoreApplication.
int runCtl(const QStringList& arguments, HidSystem& system, QTextStream& out, QTextStream& err);
