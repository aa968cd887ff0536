#include "platform/runtime.h"

#include <QCoreApplication>

namespace Runtime {

namespace {
// Until start-up sets the final title it is the product name cut to 39 characters.
QString &appTitle()
{
    static QString title = QString::fromLatin1(kProductName).left(39);
    return title;
}
} // namespace

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QString AppTitle() { return appTitle(); }

void SetAppTitleText(const QString &title) { appTitle() = title; }

namespace {
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    const QString &folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void SetProgramFolder(const QString &folder) { programFolderOverride() = folder; }

QString Environ(const QString &name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

} // namespace Runtime
