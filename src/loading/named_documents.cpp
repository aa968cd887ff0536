#include "loading/named_documents.h"

#include "app/form1.h"
#include "loading/load_commands.h"
#include "loading/rtb_load.h"
#include "support/file_utils.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace NamedDocuments {

Source Classify(const QString &name)
{
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(name);
        if (url.isLocalFile())
            return {Source::Kind::File, QFileInfo(url.toLocalFile()).absoluteFilePath()};
    }
    const QFileInfo info(name);
    if (name.isEmpty() || info.exists())
        return {Source::Kind::File, name.isEmpty() ? name : info.absoluteFilePath()};
    // Two letters at least, so that no one-letter folder name passes for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(name).hasMatch())
        return {Source::Kind::Address, name};
    return {Source::Kind::File, info.absoluteFilePath()};
}

void Load(Form1 &form, int document, const Source &source)
{
    if (source.kind == Source::Kind::Address) {
        LoadCommands::LoadSite(form, document, source.location);
        return;
    }
    // The dialog offers only files that exist; a missing one gets the load procedure's message.
    if (!Main::FileExists(source.location)) {
        RTB::LoadRTB(*form.fullTextPane(document), source.location);
        return;
    }
    LoadCommands::LoadHtmlFile(form, document, source.location);
}

} // namespace NamedDocuments
