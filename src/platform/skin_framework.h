#pragma once

#include <QString>

class QWidget;

// The skin component: themes a window from a skin file, which holds a Qt style sheet.
class SkinFramework
{
public:
    // Loads a skin: reads the skin file and checks that it holds a style sheet that Qt can parse.
    // The second argument names a section of a multi-skin file; a style sheet has none, so it is
    // ignored. Throws Failure when the file cannot be read, is empty or is not a style sheet; the
    // skin loaded before, if any, stays.
    void LoadSkin(const QString &skinFile, const QString &iniFileName);
    // Applies the loaded skin to a window and every control on it. Throws Failure when no skin
    // has been loaded.
    void ApplyWindow(QWidget *window);

    bool isLoaded() const { return !m_styleSheet.isEmpty(); }

private:
    // Empty until a skin has been loaded: an empty skin file is refused.
    QString m_styleSheet;
};
