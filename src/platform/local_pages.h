#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>

#include <sys/types.h>

class QWebEngineUrlRequestJob;

// A local file is shown under an address of its own: the scheme below, a host drawn at random for
// each load, and the file's path. The page so gets an origin of its own, which it shares with no
// page before it (no storage, no history to go back to) and which the engine's rules for file
// addresses do not open to other files. Its style sheets, scripts, fonts and images come from the
// same address, served by LocalFileServer from the folders around it.
namespace LocalPages {

// The scheme of the addresses that local documents are shown under.
inline constexpr char kScheme[] = "vantorel-local";

// Makes the scheme known to the engine; must run before the application object exists.
void registerScheme();

// Whether the address is one that a local document is shown under.
bool isPageUrl(const QUrl &url);
// The file address behind a local document's address; any other address is returned as it is.
QUrl fileUrl(const QUrl &address);
// The local path that an address names, for a message: control characters stay %-encoded, so the
// message cannot carry them to a terminal.
QString shownPath(const QUrl &address);

// Whether a file of this name may answer a request of this kind from the document at
// `documentPath`: a style sheet (.css), a script (.js, .mjs), a font or an image; and for an XML
// document, an XSLT sheet (.xsl, .xslt): the one that styles it and those that it imports or
// includes. Nothing else that a page asks for is served, so no file that a sheet's document()
// names.
bool fitsKind(QWebEngineUrlRequestInfo::ResourceType kind, const QString &path,
              const QString &documentPath);

// The device of a folder (its file system), or nothing when it cannot be told.
using DeviceOf = std::function<std::optional<dev_t>(const QString &folder)>;
std::optional<dev_t> deviceOf(const QString &folder);

// Whether the folder holds things of many owners rather than one project's: one of the places
// named (sharedPlaces), or the top folder of a file system (a disk, a share or a program's files
// mounted there).
bool isSharedPlace(const QString &folder, const QStringList &sharedPlaces,
                   const DeviceOf &device = deviceOf);

// The top folder of the files that a document in `documentFolder` may use: its own folder always,
// and the folders above it (documentation sets keep their style sheets and scripts in shared
// folders such as ../_static), but never out of a shared place, nor to one, nor to a folder
// directly in one, nor to a folder that holds one, nor across the edge of a file system. So a
// page in the Downloads folder, or in a folder of its own in a temporary folder, reaches no file
// of the folders beside its own.
QString reachFolder(const QString &documentFolder, const QStringList &sharedPlaces,
                    const DeviceOf &device = deviceOf);
// The places that unrelated things share: "/", the home folder (from HOME and from the account),
// every temporary folder (/tmp, /var/tmp, /dev/shm, TMPDIR, TEMP, TMP), the runtime folders
// (/run/user and this account's, XDG_RUNTIME_DIR), the folders that other systems are mounted in
// (/media, /mnt, /run/media), the system's views (/proc, /sys, /dev), and the private places.
QStringList sharedPlaces();

// How much of a file the engine's encoding detector sees at most: a browser's first read of a file
// address (the detector decides on the first part of a document that it is given).
inline constexpr qsizetype kDetectedBytes = qsizetype(256) << 10;
// Whether a document that starts with these bytes is UTF-8 text: it holds characters beyond
// ASCII, and more of them are well-formed UTF-8 than not (a sequence cut off at the end does not
// count). A few stray bytes of another encoding do not change the answer, as they do not change
// the detector's.
bool looksLikeUtf8(QByteArrayView head);
// The engine's detector decides on the first piece of a document that it is given; under the
// local documents' scheme that piece is 64 KiB. A document whose first characters beyond ASCII
// come after this many bytes has its encoding stated instead, when it declares none.
inline constexpr qsizetype kDetectorPiece = qsizetype(16) << 10;
// Makes a folder in which the program keeps copies of streams a private place: a document there
// uses nothing but itself, and no document reaches into it.
void addPrivatePlace(const QString &folder);

} // namespace LocalPages

// One load of a local file: the address it is shown under and the files it may use.
class LocalDocument
{
public:
    LocalDocument() = default;
    // For an existing regular file; draws the host.
    explicit LocalDocument(const QUrl &fileUrl);

    bool isNull() const { return m_pageUrl.isEmpty(); }
    // The address the document is shown under, with the part after '#' asked for.
    QUrl pageUrl() const { return m_pageUrl; }
    // The same document at another '#'.
    QUrl pageUrl(const QString &fragment) const;
    // Whether the address is this document's, whatever its part after '#'.
    bool isDocument(const QUrl &address) const;
    // The folder whose files the document may use (LocalPages::reachFolder).
    QString reach() const { return m_reach; }
    // The encoding that the document is read with when it declares none (no byte-order mark, no
    // charset in a meta element or an XML declaration), for the engine's default text encoding:
    // "UTF-8" for a file whose start looksLikeUtf8, empty (the engine's own default) otherwise.
    // A browser detects the encoding of a file that declares none and takes UTF-8 when it finds
    // it, but only for a file address: for any other address it refuses a UTF-8 answer and falls
    // back to its default. Legacy encodings that it detects are taken under any address.
    QString defaultEncoding() const { return m_defaultEncoding; }
    // Whether the document's reply states UTF-8 as its charset: it is UTF-8 (defaultEncoding),
    // but its first kDetectorPiece bytes are ASCII, which the detector takes as the document's
    // encoding for good, and none of the bytes it was judged by could declare an encoding (no
    // "charset", no "encoding"), so that a stated charset overrides nothing.
    bool statesUtf8() const { return m_statesUtf8; }

    // The file that answers a request for an address of this document: the document itself, or a
    // regular file inside the reach, on the reach's file system, that is neither hidden nor in a
    // hidden folder (after links are followed). A document right in a shared place (the home
    // folder, a temporary folder, the top of a disk), whose folder holds everything else too,
    // uses only the files beside it and those of the folder that a browser saves with a page
    // ("<name>_files"); one in a private place uses nothing but itself. None for anything else,
    // which the page cannot tell from a missing file.
    std::optional<QString> servedFile(const QUrl &address) const;

private:
    QUrl m_pageUrl;
    QString m_file;
    QString m_reach;
    // For a document right in a shared place: the folder saved with it; empty otherwise.
    QString m_savedWith;
    QString m_defaultEncoding;
    bool m_statesUtf8 = false;
    // A document in a private place: nothing but itself.
    bool m_alone = false;
};

// Answers the requests for local documents' addresses: the files of the current document only.
class LocalFileServer final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalFileServer)

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The document whose files are served from now on; a null one serves nothing.
    void setDocument(const LocalDocument &document) { m_document = document; }
    const LocalDocument &document() const { return m_document; }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    LocalDocument m_document;
};
