#pragma once

#include <QCursor>
#include <QString>

// Loads a Windows cursor file (.cur) or icon file (.ico) as a pointer image. Qt's icon reader
// decodes the image but drops a cursor's hot spot, so the hot spot is taken from the file's own
// directory entry; an icon has none and gets its centre. Throws Failure when the file cannot be
// read or holds no image that Qt can decode.
QCursor LoadCursorFile(const QString &path);
