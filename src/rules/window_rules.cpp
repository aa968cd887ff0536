#include "rules/window_rules.h"

#include "platform/dialog_service.h"
#include "platform/selector_check.h"
#include "rules/rules_settings.h"
#include "rules/selector_verdicts.h"

namespace Rules {

WindowRules::WindowRules(QObject *parent)
    : QObject(parent)
{ }

WindowRules::~WindowRules() = default;

SelectorCheck &WindowRules::selectorCheck()
{
    if (!m_selectorCheck)
        m_selectorCheck = new SelectorCheck(this);
    return *m_selectorCheck;
}

void WindowRules::setText(const QString &text, Keeping keeping)
{
    if (keeping == Keeping::Stored)
        Settings::store(text);
    m_text = text;
    m_rules = inForce(text);
    emit changed();
    if (m_leftOut.isEmpty())
        return;
    QStringList lines;
    for (const Problem &problem : std::as_const(m_leftOut))
        lines.append(problem.text());
    MsgBox(QStringLiteral("Some rules are not in force: no page could be read with their "
                          "selectors.\n%1\nThe rules editor (Ctrl+R) shows them to mend.")
               .arg(lines.join(QLatin1Char('\n'))),
           MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
}

RuleSet WindowRules::inForce(const QString &text)
{
    m_leftOut.clear();
    const RuleSet rules = RuleSet::fromText(text, nullptr);
    if (!rules.hasScopeRules())
        return rules;
    // A rules file, the command line or an earlier run may hold a selector that no load could
    // use; the editor's text has been judged already, and its verdicts are kept.
    SelectorCheck &check = selectorCheck();
    SelectorVerdicts verdicts = selectorVerdicts(text, check);
    if (!verdicts.unjudged.isEmpty()) {
        // Without a verdict the rules stay as written: the load tells of a selector it refuses.
        if (!check.waitFor(check.ask(verdicts.unjudged)))
            return rules;
        verdicts = selectorVerdicts(text, check);
    }
    m_leftOut = verdicts.problems;
    return rules.withoutSelectors(verdicts.refused);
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
