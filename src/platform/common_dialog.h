#pragma once

#include <QString>
#include <QStringList>

// The window's one file dialog, shared by the open and save commands. It keeps the file name of
// its last use; several chosen files come back as the folder, then each name, separated by NUL.
class CommonDialog
{
public:
    // The flag that allows several files to be chosen in the open dialog.
    static constexpr int kAllowMultiSelect = 0x200;

    QString FileName;
    int Flags = 0;
    QString DialogTitle;
    QString Filter; // "Name|patterns|Name|patterns|", patterns separated by ';'

    void ShowOpen();
    void ShowSave();

    // The filter in Qt's form: one "Name (pattern pattern)" entry per pair.
    static QStringList qtNameFilters(const QString &filter);
    // Where a dialog opened now starts: the last file name, or the folder of a list of several.
    QString startPath() const;
};
