#pragma once

#include <QIcon>

// The program's own icon, drawn from one SVG of ours.
namespace ProgramIcon {

// The 32 by 32 icon the window is laid out with.
QIcon smallIcon();
// The multi-size icon: 32, 48, 128 and 256 pixels.
QIcon multiSizeIcon();

} // namespace ProgramIcon
