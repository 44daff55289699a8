// SPDX-License-Identifier: MIT
#include "ports/PortValues.h"

// Every port starts at zero, as PortState does.
PerPort<int32_t> PortTime;
PerPort<int32_t> PortRemaining;
int32_t PortState = 0;

const QString CaptionOn = QStringLiteral("Вкл.");
const QString CaptionOff = QStringLiteral("Выкл.");
