// SPDX-License-Identifier: MIT
#include "widgets/Placement.h"

#include <QWidget>

#include <algorithm>

static int centred(int origin, int areaLength, int length)
{
    // Integer division truncates towards zero, also for a window larger than the area.
    return std::max(0, origin + (areaLength - length) / 2);
}

QPoint centredPosition(const QRect& area, const QSize& size)
{
    // For example, a window 300 pixels wide over an area 1000 wide that starts at x 100 gets x =
    // 100 + 350 = 450.
    return {centred(area.x(), area.width(), size.width()),
            centred(area.y(), area.height(), size.height())};
}

void centreWindow(QWidget& window, const QRect& area)
{
    window.move(centredPosition(area, window.frameGeometry().size()));
}

void centreOverMainWindow(QWidget& dialog, const QWidget& mainWindow)
{
    const QRect area = mainWindow.frameGeometry();
    // The main window's frame, its outer size minus its inner size, is added to the dialog's
    // unframed size before centring.
    dialog.move(centredPosition(area, dialog.size() + area.size() - mainWindow.geometry().size()));
}
