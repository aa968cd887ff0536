/*
 * Gives the selection [from, to) to the clipboard as plain text and as HTML, by two routes.
 * mimeData wraps its own copy of the text and makes each form when it is asked for, or ahead on
 * background threads. encodedForms makes both forms in UTF-8 up front, slice by slice with
 * progress reports, and readyMimeData then wraps the result. Both routes go through plainText and
 * makeHtml, so they give the same content. Positions and colour runs count from the start of the
 * whole text, not of the selection.
 */
#include "platform/store_clipboard.h"

#include <QMimeData>
#include <QStringList>

#include <cstring>
#include <future>
#include <memory>

namespace StoreClipboard {

namespace {

// Qt's text document holds these two noncharacters as two others, which its exports give back.
QChar exported(QChar c)
{
    if (c == QChar(0xFDD0))
        return QChar(0xFDEE);
    if (c == QChar(0xFDD1))
        return QChar(0xFDEF);
    return c;
}

// A colour as Qt's HTML export writes it.
QString colourValue(const QColor &colour)
{
    if (colour.alpha() == 255)
        return colour.name();
    if (colour.alpha() == 0)
        return QStringLiteral("transparent");
    // Six decimals without their trailing zeros: an alpha of 51 gives 0.200000 and is written 0.2,
    // while 128 stays 0.501961.
    QString alpha = QString::number(colour.alphaF(), 'f', 6);
    while (alpha.size() > 1 && alpha.endsWith(QLatin1Char('0')))
        alpha.chop(1);
    if (alpha.endsWith(QLatin1Char('.')))
        alpha.chop(1);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

// A carriage return doesn't reach this function, because makeHtml cuts the paragraphs there; a
// line feed is a break inside a paragraph. A no-break space is kept here, though plainText turns
// it into a space.
void appendEscaped(QString &html, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            html += QLatin1String("&lt;");
            break;
        case '>':
            html += QLatin1String("&gt;");
            break;
        case '&':
            html += QLatin1String("&amp;");
            break;
        case '"':
            html += QLatin1String("&quot;");
            break;
        case '\n':
            html += QLatin1String("<br />");
            break;
        default:
            html += exported(c);
        }
    }
}

// The pre-wrap rule keeps tabs and runs of blanks, which HTML would otherwise fold into one blank.
constexpr const char *kHead
    = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
      "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
      "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
      "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n"
      "hr { height: 1px; border-width: 0; }\n"
      "li.unchecked::marker { content: \"\\2610\"; }\n"
      "li.checked::marker { content: \"\\2612\"; }\n"
      "</style></head><body>\n";
// Closes the style attribute and the tag that makeHtml has just opened, so it has to follow one of
// its two paragraph openings.
constexpr const char *kParagraphStyle
    = " margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
      "-qt-block-indent:0; text-indent:0px;\">";

// The selection, kept as the store held it when copied.
class Selection final : public QMimeData
{
public:
    Selection(QString text, std::vector<TextStore::ColourRun> runs, int from, int to, bool ahead)
        : m_text(std::move(text))
        , m_runs(std::move(runs))
        , m_from(from)
        , m_to(to)
    {
        if (ahead) {
            // The threads start in the body, when the text, runs and bounds are in place. They
            // read only those, and nothing changes them afterwards, so no lock is needed.
            m_plain = std::async(std::launch::async, [this] { return plain(); }).share();
            m_html = std::async(std::launch::async, [this] { return markup(); }).share();
        }
    }
    ~Selection() override
    {
        // A thread still making a form reads this object.
        if (m_plain.valid())
            m_plain.wait();
        if (m_html.valid())
            m_html.wait();
    }

    QStringList formats() const override
    {
        return {QStringLiteral("text/plain"), QStringLiteral("text/html")};
    }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        Q_UNUSED(type);
        // With a thread started, get() waits until it is done and later requests reuse its result;
        // without one, the form is made anew for each request.
        if (mimeType == QLatin1String("text/plain"))
            return m_plain.valid() ? m_plain.get() : plain();
        if (mimeType == QLatin1String("text/html"))
            return m_html.valid() ? m_html.get() : markup();
        return {};
    }

private:
    QString plain() const { return StoreClipboard::plainText(m_text, m_from, m_to); }
    QString markup() const { return StoreClipboard::html(m_text, m_runs, m_from, m_to); }

    QString m_text;
    std::vector<TextStore::ColourRun> m_runs;
    int m_from;
    int m_to;
    // Shared futures, because get() may be called repeatedly and from a const method. They stay
    // invalid when nothing is made ahead.
    std::shared_future<QString> m_plain;
    std::shared_future<QString> m_html;
};

} // namespace

QString plainText(const QString &text, int from, int to)
{
    // The loop below changes this piece, not the caller's text. One character replaces one, so
    // pieces made separately join up to the same result as one made whole.
    QString plain = text.mid(from, to - from);
    for (QChar &c : plain) {
        if (c == QLatin1Char('\r'))
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
        else
            c = exported(c);
    }
    return plain;
}

namespace {

// The HTML of [from, to), paragraph by paragraph: after each paragraph but the last, `done` is
// told where the next one starts, and may take what is made so far out of `html`.
template<typename Done>
void makeHtml(QString &html, const QString &text, const std::vector<TextStore::ColourRun> &runs,
              int from, int to, Done done)
{
    html += QLatin1String(kHead);
    // Only moves forward, over all paragraphs, so the runs must be in order of position and must
    // not overlap.
    auto run = runs.begin();
    for (int start = from;;) {
        qsizetype found = text.indexOf(QLatin1Char('\r'), start);
        // A carriage return at or past `to` doesn't count. For "ab\rcd" from 0 to 5 the paragraphs
        // are [0, 2) and [3, 5); with `to` at 3, the second one is empty but still written.
        const int end = found < 0 || found >= to ? to : int(found);
        html
            += QLatin1String(end == start ? "<p style=\"-qt-paragraph-type:empty;" : "<p style=\"");
        html += QLatin1String(kParagraphStyle);
        if (start == from)
            html += QLatin1String("<!--StartFragment-->");
        // The paragraph's characters, each run of a colour in a span of its own.
        for (int at = start; at < end;) {
            // For a paragraph [3, 10) and a run [5, 8), the loop writes 3 to 5 plain, 5 to 8 in a
            // span, and 8 to 10 plain.
            while (run != runs.end() && run->end <= at)
                ++run;
            if (run != runs.end() && run->start <= at) {
                // A run that goes on past the paragraph is cut at its end. `run` isn't advanced
                // then, so the next paragraph opens a new span with the same colour.
                const int stop = std::min(run->end, end);
                html += QLatin1String("<span style=\" color:") + colourValue(run->colour)
                    + QLatin1String(";\">");
                appendEscaped(html, QStringView(text).mid(at, stop - at));
                html += QLatin1String("</span>");
                at = stop;
            } else {
                const int stop = run != runs.end() ? std::min(run->start, end) : end;
                appendEscaped(html, QStringView(text).mid(at, stop - at));
                at = stop;
            }
        }
        if (end == start)
            html += QLatin1String("<br />");
        // The only way out of the outer loop. An empty selection also gets here, after one empty
        // paragraph.
        if (end == to) {
            html += QLatin1String("<!--EndFragment--></p></body></html>");
            return;
        }
        html += QLatin1String("</p>\n");
        // Steps over the carriage return. `done` may empty `html` here, since nothing written
        // later looks back at it.
        start = end + 1;
        done(start);
    }
}

// About this many characters are made before they are encoded, and between two reports.
constexpr qsizetype kSliceCharacters = qsizetype(1) << 20;

// Mime data whose forms are all made already.
class Ready final : public QMimeData
{
public:
    explicit Ready(EncodedForms forms)
        : m_forms(std::move(forms))
    { }

    QStringList formats() const override
    {
        return {QStringLiteral("text/plain"), QStringLiteral("text/html")};
    }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // Points at the stored form, so that nothing is copied before the type asked for is known.
        const QByteArray *bytes = mimeType == QLatin1String("text/plain") ? &m_forms.plain
            : mimeType == QLatin1String("text/html")                     ? &m_forms.html
                                                                         : nullptr;
        if (!bytes)
            return {};
        // The bytes as they are for a program that asks for bytes; a text for one that asks
        // for text.
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(*bytes);
        return *bytes;
    }

private:
    EncodedForms m_forms;
};

} // namespace

QString html(const QString &text, const std::vector<TextStore::ColourRun> &runs, int from, int to)
{
    QString html;
    // A first guess that spares most regrowth; markup and escapes may still make the string
    // longer.
    html.reserve(qsizetype(std::strlen(kHead)) + qsizetype(to - from) * 2);
    // The callback takes nothing out, so the whole document stays in one string.
    makeHtml(html, text, runs, from, to, [](int) {});
    return html;
}

EncodedForms encodedForms(const QString &text, const std::vector<TextStore::ColourRun> &runs,
                          int from, int to, const std::function<void(double)> &progress)
{
    // The plain text takes a fifth of the time of the HTML, and a fifth of the bar.
    constexpr double kPlainShare = 0.2;
    // A double, so that the shares below are fractions and not whole-number divisions.
    const double length = std::max(to - from, 1);
    EncodedForms forms;
    forms.plain.reserve(to - from);
    for (int start = from; start < to;) {
        // The sum is made in qsizetype and limited to `to` before it is narrowed to int. Half a
        // surrogate pair at the end of a slice would be encoded as a replacement character.
        int end = int(std::min<qsizetype>(to, start + kSliceCharacters));
        // A surrogate pair stays whole in one slice.
        if (end < to && text.at(end - 1).isHighSurrogate())
            ++end;
        forms.plain += plainText(text, start, end).toUtf8();
        start = end;
        // With 4194304 characters, the first slice of 1048576 reports 0.2 * 0.25 = 0.05.
        if (progress)
            progress(kPlainShare * (start - from) / length);
    }
    QString made;
    // The HTML is handed over only between paragraphs, so no surrogate pair or tag is split. One
    // very long paragraph can therefore make `made` much larger than a slice.
    makeHtml(made, text, runs, from, to, [&](int next) {
        if (made.size() < kSliceCharacters)
            return;
        forms.html += made.toUtf8();
        made.clear();
        if (progress)
            progress(kPlainShare + (1 - kPlainShare) * (next - from) / length);
    });
    // What was made since the last handover, with the closing tags that makeHtml adds after its
    // last call of `done`.
    forms.html += made.toUtf8();
    if (progress)
        progress(1);
    return forms;
}

// The object has no parent, so whoever receives it owns it.
QMimeData *readyMimeData(EncodedForms forms) { return new Ready(std::move(forms)); }

// Neither the store nor a reference to it is kept, so the mime data may outlive it. The whole text
// is held, because `from`, `to` and the runs are offsets into it.
QMimeData *mimeData(const TextStore &store, int from, int to, bool ahead)
{
    return new Selection(store.text(), store.runs(from, to), from, to, ahead);
}

} // namespace StoreClipboard
