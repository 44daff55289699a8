// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

class QString;

// The fonts the windows are laid out with, in fixed pixel sizes. Every
// property of each is set, so nothing of it is taken from the application
// font or from the fonts a platform theme gives (when the application starts
// or any time later): a window that holds one keeps the size of every text
// its fixed layout was made for, and its controls inherit it.
QFont designedFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The window font: 11 pixels, regular.
QFont windowFont();

// `font` when `text` fits in `width` pixels in it; otherwise the font
// narrowed, down to 70 % of its width, and then made smaller, pixel by pixel,
// until the text fits (or 6 pixels are reached).
QFont fittedFont(const QFont& font, const QString& text, int width);
