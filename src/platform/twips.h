#pragma once

#include <QRect>

class QWidget;

// Layout places and sizes are in twips: 1440 to the inch, 15 to a pixel at 96 dots per inch,
// scaled by the screen's logical DPI.
namespace Twips {

inline constexpr int kPerPixelAt96Dpi = 15;

// The logical DPI used for the conversion: the primary screen's, or 96 without a screen.
double logicalDpi();
int toPixels(int twips);
int fromPixels(int pixels);
QRect toPixels(int left, int top, int width, int height);

} // namespace Twips
