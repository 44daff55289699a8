// SPDX-License-Identifier: MIT
#include "widgets/Fonts.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace {

constexpr int WindowFontPixels = 11;
constexpr int NarrowestStretch = 70; // per cent of the normal width
constexpr int SmallestPixels = 6;

int advance(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

QFont designedFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Marking every property as resolved keeps the font from taking any property from a parent
    // widget or the application font.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

QFont windowFont()
{
    return designedFont(WindowFontPixels);
}

QFont fittedFont(const QFont& font, const QString& text, int width)
{
    const int natural = advance(font, text);
    if (natural <= width)
        return font;
    QFont fitted = font;
    // The stretch is first scaled by the ratio of widths, but not below 70: text 200 pixels wide
    // in 150 gives 75 per cent, and in 100 gives 50, so 70.
    const int stretch = std::max(NarrowestStretch, width * 100 / natural);
    fitted.setStretch(stretch);
    // The loop starts at the unchanged size, so the stretch alone is tried first; if nothing fits,
    // the font is returned at 6 pixels.
    for (int pixels = font.pixelSize(); pixels >= SmallestPixels; --pixels) {
        fitted.setPixelSize(pixels);
        if (advance(fitted, text) <= width)
            break;
    }
    return fitted;
}
