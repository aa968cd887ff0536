#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;

// Judges CSS selectors by the engine's own parser, as the read of a page meets them: a selector
// that querySelector refuses with a SyntaxError there is refused here. The judge is a hidden page
// of its own that holds an empty document, loads nothing else and reaches no network; it starts
// at the first question, not with the window.
//
// Questions are answered in order and one at a time: while one is with the engine, later ones
// wait together as one, so a quick typist's every keystroke is not sent. A selector's verdict is
// kept, so each is judged once.
class SelectorCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectorCheck)

public:
    // How long the engine may take to answer, its start included.
    static constexpr std::chrono::milliseconds kAnswerBound {30000};

    explicit SelectorCheck(QObject *parent = nullptr);
    ~SelectorCheck() override;

    // Why the engine refused the selector (its own words), an empty text when it takes it, or
    // nothing before it has judged it.
    std::optional<QString> verdict(const QString &selector) const;

    // Asks for the verdicts of those selectors that have none yet. Returns the question's number,
    // which grows with each question, or 0 when every selector has its verdict already. Either
    // answered(number) or failed(number, reason) follows, from the event loop.
    quint64 ask(const QStringList &selectors);
    // Whether the question has neither been answered nor failed yet.
    bool isOpen(quint64 number) const;
    // Runs the event loop until the question is answered (true) or has failed, at most `bound`.
    bool waitFor(quint64 number, std::chrono::milliseconds bound = kAnswerBound);

signals:
    void answered(quint64 number);
    void failed(quint64 number, const QString &reason);

private:
    struct Question
    {
        QList<quint64> numbers;
        QStringList selectors;
    };

    void startPage();
    void send();
    void takeAnswer(const QVariant &answer);
    void fail(const QString &reason);
    void endSent();

    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEnginePage> m_page;
    bool m_pageReady = false;
    QTimer *m_bound = nullptr;
    quint64 m_lastNumber = 0;
    // Every answer and failure carries the sending it belongs to; a late one is dropped.
    quint64 m_sending = 0;
    std::optional<Question> m_sent;
    std::optional<Question> m_waiting;
    QHash<QString, QString> m_verdicts;
    QSet<quint64> m_failed;
};
