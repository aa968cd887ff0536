#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

// The comparison exactly as its description spells it out, on plain strings: every source line is
// looked for in the other list line by line, and every missing line, followed by a carriage
// return, is searched for in the whole text, each search going on two characters after its hit.
// Quadratic, and kept here only to judge the fast engine by.
namespace LiteralOracle {

inline QStringList cut(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\r'), Qt::KeepEmptyParts);
}

inline void highlight(const QString &text, const QString &searchText, std::vector<bool> &red)
{
    for (qsizetype hit = text.indexOf(searchText); hit >= 0;
         hit = text.indexOf(searchText, hit + 2)) {
        for (qsizetype i = hit; i < hit + searchText.size(); ++i)
            red[std::size_t(i)] = true;
    }
}

struct Direction
{
    QString differences;
    std::vector<bool> red;
    // The part of the differences that lines before `from` gave.
    QString listedBeforeFrom;
};

// Lines of `source` from `from` on that `other` lacks, coloured in `text` (the source itself
// unless a pane took other text meanwhile).
inline Direction run(const QString &source, const QString &other, const QString &text, int from = 0)
{
    const QStringList lines = cut(source);
    const QStringList others = cut(other);
    Direction result;
    result.red.assign(std::size_t(text.size()), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool found = false;
        for (const QString &candidate : others) {
            if (candidate == lines.at(i)) {
                found = true;
                break;
            }
        }
        if (found)
            continue;
        const QString searchText = lines.at(i) + QLatin1Char('\r');
        if (i >= from)
            highlight(text, searchText, result.red);
        else
            result.listedBeforeFrom += searchText;
        result.differences += searchText;
    }
    return result;
}

inline Direction run(const QString &source, const QString &other)
{
    return run(source, other, source);
}

// A small document drawn from few characters, so that equal lines, shared tails, empty lines,
// runs of carriage returns and line feeds all turn up often.
inline QString randomDocument(std::mt19937 &random, int maxLines = 12)
{
    static const QList<QChar> alphabet
        = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('\n'), QLatin1Char(' ')};
    const int lines = std::uniform_int_distribution<int>(0, maxLines)(random);
    QString text;
    for (int i = 0; i < lines; ++i) {
        const int length = std::uniform_int_distribution<int>(0, 4)(random);
        for (int c = 0; c < length; ++c)
            text += alphabet.at(std::uniform_int_distribution<int>(0, 3)(random));
        if (i + 1 < lines || random() % 2)
            text += QLatin1Char('\r');
    }
    return text;
}

// A second document that shares some lines with the first and has some of its own.
inline QString relatedDocument(std::mt19937 &random, const QString &first)
{
    QStringList lines = cut(first);
    QString text;
    const QStringList extra = cut(randomDocument(random, 5));
    lines += extra;
    std::shuffle(lines.begin(), lines.end(), random);
    QStringList kept;
    for (const QString &line : lines) {
        if (random() % 3)
            kept += line;
    }
    text = kept.join(QLatin1Char('\r'));
    if (random() % 2)
        text += QLatin1Char('\r');
    return text;
}

// The red positions as a mask: '^' under a red character, '.' under any other.
inline QString mask(const std::vector<bool> &red)
{
    QString text;
    for (const bool on : red)
        text += on ? QLatin1Char('^') : QLatin1Char('.');
    return text;
}

} // namespace LiteralOracle
