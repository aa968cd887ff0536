#include "rules/window_rules.h"

#include "rules/rules_settings.h"

namespace Rules {

WindowRules::WindowRules(QObject *parent)
    : QObject(parent)
{ }

WindowRules::~WindowRules() = default;

void WindowRules::setText(const QString &text, Keeping keeping)
{
    if (keeping == Keeping::Stored)
        Settings::store(text);
    m_text = text;
    m_rules = RuleSet::fromText(text, nullptr);
    emit changed();
}

void WindowRules::restoreStored()
{
    if (const std::optional<QString> stored = Settings::storedText())
        setText(*stored, Keeping::ThisRun);
}

RunRules &WindowRules::beginRun()
{
    m_run = std::make_unique<RunRules>(m_rules);
    m_runOpen = true;
    return *m_run;
}

RunRules &WindowRules::continueRun()
{
    if (!m_runOpen || !m_run)
        return beginRun();
    return *m_run;
}

void WindowRules::endRun()
{
    m_runOpen = false;
    if (m_run)
        m_run->forgetTexts();
}

} // namespace Rules
