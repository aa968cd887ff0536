#pragma once

#include <QWebEnginePage>

#include <functional>
#include <utility>

// A page that is never seen has no one to answer its questions: it gets no new windows, no
// dialogs and no files, and its messages go nowhere.
class HiddenPage final : public QWebEnginePage
{
public:
    using NavigationRule = std::function<bool(const QUrl &, NavigationType, bool)>;

    HiddenPage(QWebEngineProfile *profile, QObject *parent, NavigationRule rule)
        : QWebEnginePage(profile, parent)
        , m_rule(std::move(rule))
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_rule(url, type, isMainFrame);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        return {};
    }
    void javaScriptAlert(const QUrl &, const QString &) override { }
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    { }

private:
    NavigationRule m_rule;
};
