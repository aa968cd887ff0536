#pragma once

#include "platform/failure.h"
#include "platform/load_end.h"
#include "platform/page_scope.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QProcess;
class QTimer;

// Web pages are read by a helper process of the program's own. The program's own engine, which
// opens every local document, has no network at all: whatever a local page reads, it cannot send
// it anywhere, by any road the engine has (WebRTC's connections included, which no switch of the
// engine closes for every frame). The helper's engine has the network and opens web addresses
// only.
namespace WebPages {

// Where the pages of web addresses are loaded.
enum class Road {
    // In this process's engine, which then has the network: the helper itself, and tests that
    // drive the engine directly.
    ThisEngine,
    // In a helper process; this process's engine reaches no network.
    Helper,
};

// The road of this process, as WebBrowser::prepareProcess set it.
Road road();
void setRoad(Road road);

// The argument that starts the program as the helper; the request follows it.
inline constexpr char kHelperSwitch[] = "--read-web-page";

// The program that is started as the helper: this program's own file unless set.
QString helperProgram();
void setHelperProgram(const QString &program);

// The engine switches that the user gave in QTWEBENGINE_CHROMIUM_FLAGS, before this process added
// its own: the helper starts from them.
void setUserFlags(const QByteArray &flags);

// The engine switches that leave it no network: every connection, loopback included, goes to a
// proxy at a loopback port that this process holds bound and never listens on, so each is
// refused at once and none can be taken over by another program.
QList<QByteArray> noNetworkFlags();

} // namespace WebPages

// One web page read by the helper: what is asked for, and what came back.
class WebPageHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPageHelper)

public:
    struct Request
    {
        QUrl url;
        // The size of the browser the page is laid out in: its text depends on it.
        QSize size;
        std::chrono::milliseconds waitBound {0};
        std::chrono::milliseconds overallBound {0};
        std::chrono::milliseconds scriptBound {0};
        PageScope scope;

        QByteArray toJson() const;
        static std::optional<Request> fromJson(const QByteArray &json);
    };

    struct Answer
    {
        // The helper's own wait ended with the page complete, not at a bound.
        bool complete = false;
        // The document had arrived whole when its text was taken (WebBrowser::textTakenWhole).
        bool whole = false;
        std::chrono::milliseconds waitTime {0};
        QUrl location;
        std::optional<LoadEnd> end;
        // Why the text could not be read, as the browser said it.
        std::optional<Failure> failure;
        QString text;

        // The answer as the helper writes it: a line of JSON, then the text in UTF-16 (exact, lone
        // surrogates included).
        QByteArray encode() const;
        static std::optional<Answer> decode(const QByteArray &bytes);
    };

    // Starts the helper for the request; done() tells when its answer is there.
    WebPageHelper(const Request &request, QObject *parent);
    // Ends the helper if it still runs.
    ~WebPageHelper() override;

    bool isDone() const { return m_done; }
    Answer &answer() { return m_answer; }
    // Ends the helper at once; the answer is a failure then.
    void end();

    // In the helper process, once the application object exists: reads the page of the request
    // and writes the answer to `answerDescriptor`. Returns the process's exit status.
    static int serve(const QByteArray &request, int answerDescriptor);

signals:
    void done();

private:
    void finish();
    // Ends with a failure as the answer.
    void finishWith(const Failure &failure);

    QProcess *m_process = nullptr;
    QTimer *m_bound = nullptr;
    Request m_request;
    Answer m_answer;
    bool m_done = false;
};
