/*
 * Decides what kind of document a name stands for and loads it accordingly. Classify() turns the
 * name into a Source by tests whose order matters, and Load() acts on that kind. Addresses go to
 * the site loader, while streams are first copied to a local file and then share the HTML file
 * loader with ordinary files.
 */
#include "loading/named_documents.h"

#include "app/form1.h"
#include "loading/load_commands.h"
#include "loading/rtb_load.h"
#include "loading/streamed_documents.h"
#include "platform/dialog_service.h"
#include "platform/failure.h"
#include "platform/file_names.h"

#include <QRegularExpression>
#include <QUrl>

namespace NamedDocuments {

namespace {

Source fileOrStream(const QString &path)
{
    // A file: address can also lead to a stream, so the path taken from it is tested again.
    return {StreamedDocuments::IsStream(path) ? Source::Kind::Stream : Source::Kind::File, path};
}

} // namespace

Source Classify(const QString &name)
{
    if (StreamedDocuments::IsStream(name))
        return {Source::Kind::Stream, name};
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(name);
        if (url.isLocalFile())
            return fileOrStream(FileNames::absolute(FileNames::fromUrl(url)));
    }
    // Existing names are settled before the scheme test: a file called "notes:1" is a file
    // although the pattern below would match it. An empty name stays empty.
    if (name.isEmpty() || FileNames::status(name))
        return {Source::Kind::File, name.isEmpty() ? name : FileNames::absolute(name)};
    // Two letters at least, so that no one-letter folder name passes for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(name).hasMatch())
        return {Source::Kind::Address, name};
    // A space before the colon, as in "my list:2", stops the scheme match, so such a name ends
    // here as a path.
    return {Source::Kind::File, FileNames::absolute(name)};
}

bool Load(Form1 &form, int document, const Source &source)
{
    switch (source.kind) {
    case Source::Kind::Address:
        return LoadCommands::LoadSite(form, document, source.location);
    case Source::Kind::Stream:
        try {
            // `copy` must outlive the load, which reads from its path, so both stand in the same
            // block.
            const StreamedDocuments::LocalCopy copy(source.location);
            return LoadCommands::LoadHtmlFile(form, document, copy.path());
        } catch (const Failure &failure) {
            const QString name = source.location == QLatin1String("-")
                ? QStringLiteral("Standard input")
                : FileNames::readable(source.location);
            MsgBox(QStringLiteral("%1 %2.").arg(name, failure.description()),
                   MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
        }
        return false;
    case Source::Kind::File:
        break;
    }
    // The dialog offers only files that exist; a missing one gets the load procedure's message.
    const std::optional<struct stat> info = FileNames::status(source.location);
    // A folder goes the same way as a missing file: the page loader is not started, and the result
    // is false whatever LoadRTB returns.
    if (!info || S_ISDIR(info->st_mode)) {
        RTB::LoadRTB(*form.fullTextPane(document), source.location);
        return false;
    }
    return LoadCommands::LoadHtmlFile(form, document, source.location);
}

} // namespace NamedDocuments
