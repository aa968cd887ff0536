#pragma once

#include "platform/rich_text_box.h"

#include <QColor>
#include <QString>

// A pane's colours and line ends in a form that a failed comparison shows readably.
namespace PaneMarks {

// One mark a character: '^' where the pane shows it red, '.' elsewhere.
inline QString redMask(const RichTextBox &pane)
{
    QString mask;
    for (int i = 0; i < pane.textLength(); ++i)
        mask += pane.colourAt(i) == QColor(Qt::red) ? QLatin1Char('^') : QLatin1Char('.');
    return mask;
}

// The text with its carriage returns and line feeds written out.
inline QString show(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("<CR>"))
        .replace(QLatin1Char('\n'), QLatin1String("<LF>"));
}

} // namespace PaneMarks
