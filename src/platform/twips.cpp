/*
 * Converts lengths between twips and whole pixels, rounding to nearest and asking for the DPI
 * afresh at each conversion.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Twips {

double logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int toPixels(int twips)
{
    return static_cast<int>(std::lround(twips * logicalDpi() / (96.0 * kPerPixelAt96Dpi)));
}

int fromPixels(int pixels)
{
    return static_cast<int>(std::lround(pixels * 96.0 * kPerPixelAt96Dpi / logicalDpi()));
}

QRect toPixels(int left, int top, int width, int height)
{
    // Each value rounds alone: at 96 DPI, left 8 and width 8 end at pixel 2, though 16 twips make
    // 1.
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace Twips
