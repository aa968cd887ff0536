#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

// A small HTTP server of the test's own on 127.0.0.1, run by the test's event loop (the waits of
// the code under test let it answer). Each path gives a fixed answer; unknown paths get a 404.
class LoopbackServer
{
public:
    struct Answer
    {
        enum class Kind {
            Complete, // the whole response, then the connection closes
            Stall, // the status line, headers and the body given, then nothing more, ever
            BreakOff, // as Stall, then, once the page has shown, the connection closes
            Silent, // the request is read and never answered
        };
        Kind kind = Kind::Complete;
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray extraHeaders; // whole header lines, each ending in CR LF
    };

    static Answer page(const QByteArray &html, int status = 200)
    {
        Answer answer;
        answer.status = status;
        answer.body = html;
        return answer;
    }

    LoopbackServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            QTest::qFail("the loopback server cannot listen", __FILE__, __LINE__);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    ~LoopbackServer()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }

    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    void route(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }

    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }

    // The paths asked for, in order.
    QStringList requests;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_sockets.append(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                if (buffer->contains("\r\n\r\n"))
                    return;
                buffer->append(socket->readAll());
                if (buffer->contains("\r\n\r\n"))
                    answer(socket, *buffer);
            });
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &request)
    {
        QByteArray path = request.split(' ').value(1);
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        requests << QString::fromLatin1(path);
        const Answer answer
            = m_answers.value(path, page("<html><body>Not found</body></html>", 404));
        if (answer.kind == Answer::Kind::Silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        head += "Content-Type: " + answer.contentType + "\r\n";
        head += answer.extraHeaders;
        if (answer.kind == Answer::Kind::Stall || answer.kind == Answer::Kind::BreakOff) {
            // Promises more than it sends, so the page never completes.
            head += "Content-Length: " + QByteArray::number(answer.body.size() + 100000) + "\r\n";
            socket->write(head + "\r\n" + answer.body);
            socket->flush();
            // Closed a moment later: the engine has shown the part that came, as a page.
            if (answer.kind == Answer::Kind::BreakOff)
                QTimer::singleShot(300, socket, [socket] { socket->disconnectFromHost(); });
            return;
        }
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        socket->write(head + "\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<QPointer<QTcpSocket>> m_sockets;
};
