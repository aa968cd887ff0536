/*
 * Reads one web page in a second run of the program: the parent half starts and watches the child
 * process, and serve() is the half that runs inside it. The constructor hands the request over as
 * a JSON argument, and the answer comes back through the child's standard output as a JSON line
 * followed by raw text. Whichever comes first, the child's end, a failed start, the time limit or
 * end(), settles the answer; m_done then keeps later events from changing it or emitting done()
 * again. The encoders and decoders here share key names and layout, so they must be changed in
 * pairs. The settings in WebPages are read when a helper is constructed, so they have to be set
 * before that.
 */
#include "platform/web_page_helper.h"

#include "platform/web_browser.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// These settings belong to the whole process and have no lock. A change reaches only the helpers
// constructed after it.
WebPages::Road g_road = WebPages::Road::ThisEngine;
QString g_helperProgram;
// Unset and empty have the same effect in the constructor: the variable is taken out of the
// helper's environment.
std::optional<QByteArray> g_userFlags;

// What the helper may take on top of the page's own bounds before it is ended: its engine's start
// and the read of a long text.
constexpr std::chrono::seconds kHelperSlack {120};

// A loopback port bound by this process for its whole run and never listened on.
quint16 refusingPort()
{
    // The lambda runs on the first call and its result is kept, so later calls give the same port.
    // On success the socket is deliberately left open: closing it would free the port for another
    // program to listen on.
    static const quint16 port = [] {
        // Close-on-exec keeps the descriptor out of the programs this process starts, the helper
        // among them.
        const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still zero, which asks the system to pick a free one;
        // getsockname() then writes the chosen port back into the same structure.
        socklen_t length = sizeof address;
        if (held < 0
            || ::bind(held, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            // Without a loopback to bind on there is none to connect to either.
            if (held >= 0)
                ::close(held);
            return quint16(1);
        }
        // The port is held in network byte order and has to be turned round before it is printed
        // into a switch.
        return ntohs(address.sin_port);
    }();
    return port;
}

// Inside Request::toJson() the member's name hides this function, which is why the calls there are
// written ::toJson.
QJsonArray toJson(const QStringList &list) { return QJsonArray::fromStringList(list); }

// A value that is absent or not an array gives an empty list, and an item that is not a string
// becomes an empty string.
QStringList toStrings(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray())
        strings.append(item.toString());
    return strings;
}

// These words are the form of the status in the answer's JSON, and decode() compares against the
// same spellings. A new status needs a word here and a branch there, or it would be read back as
// Succeeded.
QString statusName(LoadEnd::Status status)
{
    switch (status) {
    case LoadEnd::Status::Succeeded:
        return QStringLiteral("succeeded");
    case LoadEnd::Status::Stopped:
        return QStringLiteral("stopped");
    case LoadEnd::Status::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// One write() may take only part of the data, as a pipe does when it fills up. Of 100000 bytes
// with 65536 taken, the next turn starts at 65536 and offers the remaining 34464. An interrupted
// call is repeated; another error, or a write that takes nothing, gives false. An empty array is
// true without a call.
bool writeWhole(int descriptor, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written
            = ::write(descriptor, bytes.constData() + at, size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

} // namespace

namespace WebPages {

Road road() { return g_road; }
void setRoad(Road road) { g_road = road; }

QString helperProgram()
{
    if (!g_helperProgram.isEmpty())
        return g_helperProgram;
    // On Linux this link leads to the executable that is running, so the helper is the same
    // program whatever name or folder it was started from.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

void setHelperProgram(const QString &program) { g_helperProgram = program; }

void setUserFlags(const QByteArray &flags) { g_userFlags = flags; }

// The first call binds the port. The switches are only as good as that binding, which lasts until
// this process ends.
QList<QByteArray> noNetworkFlags()
{
    return {"--proxy-server=socks5://127.0.0.1:" + QByteArray::number(refusingPort()),
            // Loopback addresses too: the engine would otherwise reach them directly.
            "--proxy-bypass-list=<-loopback>"};
}

} // namespace WebPages

QByteArray WebPageHelper::Request::toJson() const
{
    // The bounds travel as whole milliseconds and the address in its encoded form, which
    // fromJson() parses strictly.
    const QJsonObject object {
        {QStringLiteral("url"), QString::fromUtf8(url.toEncoded())},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("wait"), qint64(waitBound.count())},
        {QStringLiteral("overall"), qint64(overallBound.count())},
        {QStringLiteral("script"), qint64(scriptBound.count())},
        {QStringLiteral("only"), ::toJson(scope.only)},
        {QStringLiteral("without"), ::toJson(scope.without)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives nothing when the bytes are not a JSON object or the address is not a valid web address.
// Other fields are not checked: an absent number reads as 0, so an absent width gives a width of 0
// and an absent bound a bound of 0 ms.
std::optional<WebPageHelper::Request> WebPageHelper::Request::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Request request;
    // Strict parsing leaves the URL invalid when it is malformed, instead of repairing it, and the
    // check at the end then refuses the request.
    request.url = QUrl::fromEncoded(object.value(QStringLiteral("url")).toString().toUtf8(),
                                    QUrl::StrictMode);
    request.size = QSize(object.value(QStringLiteral("width")).toInt(),
                         object.value(QStringLiteral("height")).toInt());
    const auto bound = [&object](const char *name) {
        return std::chrono::milliseconds(
            object.value(QLatin1String(name)).toInteger());
    };
    request.waitBound = bound("wait");
    request.overallBound = bound("overall");
    request.scriptBound = bound("script");
    request.scope.only = toStrings(object.value(QStringLiteral("only")));
    request.scope.without = toStrings(object.value(QStringLiteral("without")));
    const QString scheme = request.url.scheme();
    // The helper opens web addresses only.
    if (!request.url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return request;
}

QByteArray WebPageHelper::Answer::encode() const
{
    // The length counts UTF-16 units, not characters: a character outside the basic plane adds 2.
    // decode() relies on it to tell a full answer from a broken one.
    QJsonObject object {
        {QStringLiteral("complete"), complete},
        {QStringLiteral("whole"), whole},
        {QStringLiteral("wait"), qint64(waitTime.count())},
        {QStringLiteral("location"), QString::fromUtf8(location.toEncoded())},
        {QStringLiteral("length"), qint64(text.size())},
    };
    // The key is left out when there is no load end; decode() takes its presence, not its content,
    // as the sign that there was one.
    if (end)
        object.insert(QStringLiteral("end"),
                      QJsonObject {{QStringLiteral("status"), statusName(end->status)},
                                   {QStringLiteral("http"), end->httpStatus},
                                   {QStringLiteral("code"), end->errorCode},
                                   {QStringLiteral("error"), end->errorString},
                                   {QStringLiteral("errorPage"), end->errorPage}});
    if (failure)
        object.insert(QStringLiteral("failure"),
                      QJsonObject {{QStringLiteral("text"), failure->description()},
                                   {QStringLiteral("number"), failure->number()},
                                   {QStringLiteral("refusal"), failure->isRefusal()}});
    // JSON writes a line break within a string as an escape and the compact form adds none, so the
    // first newline byte in the answer is the one appended here.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes += '\n';
    // The units are written in the machine's own byte order, as both processes run on the same
    // machine. A text of "abc" has length 3 and puts 6 bytes after the newline.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// Gives nothing for an answer without a header line, with a header that is not a JSON object, or
// with a text of the wrong size.
std::optional<WebPageHelper::Answer> WebPageHelper::Answer::decode(const QByteArray &bytes)
{
    const qsizetype line = bytes.indexOf('\n');
    if (line < 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.left(line));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const qint64 length = object.value(QStringLiteral("length")).toInteger(-1);
    // The size must match exactly, so an answer cut off on its way is refused instead of passing
    // for a shorter page. With length 3 there must be 6 bytes after the newline; 5 or 7 are
    // refused. An absent length reads as -1 and is refused too.
    if (length < 0 || bytes.size() - line - 1 != length * 2)
        return std::nullopt;
    Answer answer;
    answer.complete = object.value(QStringLiteral("complete")).toBool();
    answer.whole = object.value(QStringLiteral("whole")).toBool();
    answer.waitTime = std::chrono::milliseconds(object.value(QStringLiteral("wait")).toInteger());
    answer.location = QUrl::fromEncoded(
        object.value(QStringLiteral("location")).toString().toUtf8(), QUrl::StrictMode);
    if (object.contains(QStringLiteral("end"))) {
        const QJsonObject end = object.value(QStringLiteral("end")).toObject();
        LoadEnd loadEnd;
        const QString status = end.value(QStringLiteral("status")).toString();
        // A word that is neither "failed" nor "stopped" counts as Succeeded.
        loadEnd.status = status == QLatin1String("failed") ? LoadEnd::Status::Failed
            : status == QLatin1String("stopped")           ? LoadEnd::Status::Stopped
                                                           : LoadEnd::Status::Succeeded;
        loadEnd.httpStatus = end.value(QStringLiteral("http")).toBool();
        loadEnd.errorCode = end.value(QStringLiteral("code")).toInt();
        loadEnd.errorString = end.value(QStringLiteral("error")).toString();
        loadEnd.errorPage = end.value(QStringLiteral("errorPage")).toBool();
        answer.end = loadEnd;
    }
    if (object.contains(QStringLiteral("failure"))) {
        const QJsonObject failure = object.value(QStringLiteral("failure")).toObject();
        const QString text = failure.value(QStringLiteral("text")).toString();
        const int number = failure.value(QStringLiteral("number")).toInt();
        // A refusal is rebuilt as a refusal, so that whoever throws this failure again in the
        // parent passes on the same kind, text and number as the helper's browser gave.
        answer.failure = failure.value(QStringLiteral("refusal")).toBool()
            ? Failure::refusal(text, number)
            : Failure(text, number);
    }
    // QString copies the units, so the answer does not depend on `bytes` afterwards.
    answer.text = QString(reinterpret_cast<const QChar *>(bytes.constData() + line + 1),
                          qsizetype(length));
    return answer;
}

WebPageHelper::WebPageHelper(const Request &request, QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_bound(new QTimer(this))
    , m_request(request)
{
    m_process->setProgram(WebPages::helperProgram());
    m_process->setArguments({QString::fromLatin1(WebPages::kHelperSwitch),
                             QString::fromUtf8(request.toJson())});
    // The helper's engine has the network: it starts from the user's switches, not this
    // process's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Switches that this process added for its own engine would otherwise be inherited, and the
    // ones from noNetworkFlags() would leave the helper without a network.
    const QString flagsName = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
    if (g_userFlags && !g_userFlags->isEmpty())
        environment.insert(flagsName, QString::fromLocal8Bit(*g_userFlags));
    else
        environment.remove(flagsName);
    m_process->setProcessEnvironment(environment);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The engine's notes on its set-up are of no use to anyone here.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A process that could not be started does not emit finished(), so that one error is routed to
    // finish() as well. Other errors are left alone: a crash is followed by finished(), and acting
    // on both would be needless.
    connect(m_process, &QProcess::finished, this, &WebPageHelper::finish);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish();
    });
    m_bound->setSingleShot(true);
    connect(m_bound, &QTimer::timeout, this, &WebPageHelper::end);
    // The helper applies the page's bounds itself, so this timer is for a helper that hangs. With
    // an overall bound of 60 s and a script bound of 30 s it fires after 60 + 30 + 120 = 210 s.
    m_bound->start(request.overallBound + request.scriptBound + kHelperSlack);
    // Started last, with the signals connected and the timer running. A start that fails at once
    // could settle the answer before the caller has connected to done(), so a caller should look
    // at isDone() too.
    m_process->start();
}

WebPageHelper::~WebPageHelper()
{
    if (m_process->state() != QProcess::NotRunning) {
        // Cut off first, since the kill would otherwise bring finish() into an object that is
        // being destroyed. No done() is emitted from here.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

// Called by the timer and by owners. Once an answer is there it does nothing, so a result that
// came in time is kept.
void WebPageHelper::end()
{
    if (m_done)
        return;
    // waitForFinished() can deliver finished() while it waits. Without the disconnect, finish()
    // would settle the answer as a helper that ended early, and the failure below would follow as
    // a second done().
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    finishWith(Failure::refusal(QStringLiteral("The page at %1 did not give its text in time")
                                    .arg(m_request.url.toDisplayString())));
}

void WebPageHelper::finishWith(const Failure &failure)
{
    // Starts from an empty answer, so nothing half read stays beside the failure. The location is
    // the address asked for, as no other is known.
    m_answer = Answer();
    m_answer.location = m_request.url;
    m_answer.failure = failure;
    // Set before the signal, so that a slot already finds isDone() true and the answer in place.
    m_done = true;
    m_bound->stop();
    emit done();
}

void WebPageHelper::finish()
{
    if (m_done)
        return;
    m_bound->stop();
    // Everything on standard output is taken as the answer. Any other output the helper wrote
    // there ahead of it would spoil the header line and make decode() refuse the whole.
    const QByteArray bytes = m_process->readAllStandardOutput();
    std::optional<Answer> answer;
    // A crash or a non-zero exit makes the output worthless even if some arrived. A program that
    // did not start has written nothing, and decode() refuses empty input for want of a newline.
    if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0)
        answer = Answer::decode(bytes);
    if (!answer) {
        finishWith(
            Failure(m_process->error() == QProcess::FailedToStart
                        ? QStringLiteral("The page at %1 could not be read: the program that "
                                         "reads web pages (%2) could not be started")
                              .arg(m_request.url.toDisplayString(), m_process->program())
                        : QStringLiteral("The page at %1 could not be read: the program that "
                                         "reads web pages ended before it gave the text")
                              .arg(m_request.url.toDisplayString())));
        return;
    }
    m_answer = std::move(*answer);
    m_done = true;
    emit done();
}

// The exit status speaks only of the exchange: 2 for an unusable request or an answer that could
// not be written, 0 otherwise. A page that failed still exits with 0, because its failure is part
// of the answer; with another status the parent would discard that message.
int WebPageHelper::serve(const QByteArray &requestJson, int answerDescriptor)
{
    const std::optional<Request> request = Request::fromJson(requestJson);
    if (!request)
        return 2;
    // Laid out in a window of the size asked for, shown as the program's own browser is.
    QWidget window;
    window.resize(request->size);
    // The window is the browser's parent and deletes it when this function returns.
    auto *browser = new WebBrowser(&window);
    browser->setGeometry(QRect(QPoint(0, 0), request->size));
    browser->setWaitBound(request->waitBound);
    browser->setOverallBound(request->overallBound);
    browser->setScriptBound(request->scriptBound);
    browser->setTextScope(request->scope);
    window.show();
    Answer answer;
    try {
        // The bounds and the scope are set before this call, so that they hold from the start of
        // the load. The order inside the block matters too: DocumentBodyInnerText() sets what
        // textTakenWhole() reports.
        browser->Navigate(QString::fromUtf8(request->url.toEncoded()));
        answer.complete = browser->WaitWhileLoading();
        answer.waitTime = browser->loadWaitTime();
        answer.text = browser->DocumentBodyInnerText();
        answer.whole = browser->textTakenWhole();
    } catch (const Failure &failure) {
        answer.failure = failure;
    }
    // Read outside the block because a failure may have skipped the lines above. The parent thus
    // learns the wait, the final address and the load's end for a failed page too.
    answer.waitTime = browser->loadWaitTime();
    answer.location = browser->LocationURL();
    answer.end = browser->lastLoadEnd();
    browser->Stop();
    return writeWhole(answerDescriptor, answer.encode()) ? 0 : 2;
}
