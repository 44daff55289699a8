// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner that centres a window of outer size `size` over `area`
// (outer sizes, frames included); a negative coordinate becomes 0.
QPoint centredPosition(const QRect& area, const QSize& size);

// Moves the top-level window `window` so that it is centred over `area`.
void centreWindow(QWidget& window, const QRect& area);

// Moves a dialog that is about to open so that it is centred over the main
// window. The window manager frames the dialog only once it is shown; until
// then its outer size is taken with the main window's frame, drawn alike.
void centreOverMainWindow(QWidget& dialog, const QWidget& mainWindow);
