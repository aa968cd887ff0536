#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Where a hostile page would send what it found: a TCP port and a UDP port on 127.0.0.1, run by
// the test's event loop, that keep whatever arrives (HTTP requests, WebSocket handshakes, STUN and
// TURN messages) and answer nothing.
class LoopbackCollector
{
public:
    LoopbackCollector()
    {
        if (!m_tcp.listen(QHostAddress::LocalHost, 0) || !m_udp.bind(QHostAddress::LocalHost, 0))
            QTest::qFail("the collector cannot listen", __FILE__, __LINE__);
        QObject::connect(&m_tcp, &QTcpServer::newConnection, &m_tcp, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                m_sockets.append(socket);
                const qsizetype index = heard.size();
                heard.append(QByteArrayLiteral("tcp "));
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, index] { heard[index] += socket->readAll(); });
            }
        });
        QObject::connect(&m_udp, &QUdpSocket::readyRead, &m_udp, [this] {
            while (m_udp.hasPendingDatagrams()) {
                QByteArray datagram(qsizetype(m_udp.pendingDatagramSize()), Qt::Uninitialized);
                m_udp.readDatagram(datagram.data(), datagram.size());
                heard.append(QByteArrayLiteral("udp ") + datagram);
            }
        });
    }

    ~LoopbackCollector()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }

    LoopbackCollector(const LoopbackCollector &) = delete;
    LoopbackCollector &operator=(const LoopbackCollector &) = delete;

    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    // "127.0.0.1:port" of the TCP port.
    QByteArray tcpHost() const { return "127.0.0.1:" + QByteArray::number(tcpPort()); }

    // Everything that arrived: one entry for each connection ("tcp " and its bytes) and each
    // datagram ("udp " and its bytes).
    QList<QByteArray> heard;

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    QList<QPointer<QTcpSocket>> m_sockets;
};
