#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

// The few services of the language run time that the program uses: the yield to the event loop,
// the application title, the program folder and the environment.
namespace Runtime {

// Handles all pending window events once, then returns.
void DoEvents();

// The caption of every message box and input box that names none of its own.
QString AppTitle();
void SetAppTitleText(const QString &title);

// The product name, shown as the window's caption.
inline constexpr const char *kProductName = "Vantorel";

// The folder that holds the program file.
QString ProgramFolder();
// Puts another folder in the program folder's place, as a test's own copy of the files installed
// beside the program; "" restores the program file's folder.
void SetProgramFolder(const QString &folder);

// The value of an environment variable, or "" when it is unset.
QString Environ(const QString &name);

// Lets a tight loop yield on a time budget instead of on every step, so a long run stays
// responsive without spending its time in the event loop.
class YieldBudget
{
public:
    explicit YieldBudget(int budgetMs = 25)
        : m_budgetMs(budgetMs)
    {
        m_timer.start();
    }

    // Yields when the budget since the last yield is spent; returns true when it did.
    bool maybeYield()
    {
        if (m_timer.elapsed() < m_budgetMs)
            return false;
        yieldNow();
        return true;
    }

    // A new budget counts from now.
    void setBudgetMs(int budgetMs)
    {
        if (budgetMs == m_budgetMs)
            return;
        m_budgetMs = budgetMs;
        m_timer.restart();
    }

    void yieldNow()
    {
        DoEvents();
        m_timer.restart();
    }

private:
    QElapsedTimer m_timer;
    int m_budgetMs;
};

} // namespace Runtime
