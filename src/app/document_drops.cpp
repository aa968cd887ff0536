/*
 * Turns a drag over a document's frame or panes into a load of that document. One event filter,
 * owned by the form, watches the widgets and maps each to document 1 or 2. DroppedDocument decides
 * from the dragged data alone whether there is something to load, and it is asked again on enter,
 * move and drop. Only the drop queues a load.
 */
#include "app/document_drops.h"

#include "app/form1.h"
#include "platform/file_names.h"
#include "platform/rich_text_box.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace DocumentDrops {

namespace {

// QUrl lowercases the scheme, so capitals still match; a bare "host/page" has no scheme and fails.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

class DropFilter final : public QObject
{
public:
    explicit DropFilter(Form1 &form)
        : QObject(&form)
        , m_form(&form)
    { }

    void watch(QWidget *widget, int document)
    {
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
        m_documents.insert(widget, document);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        // Drag enter and move events derive from QDropEvent, so this cast holds for all three
        // types.
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<NamedDocuments::Source> source
            = drop->mimeData() ? DroppedDocument(*drop->mimeData()) : std::nullopt;
        if (!source)
            return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            // The load waits for the page; the drag's source is told at once that it is done.
            const int document = m_documents.value(watched);
            // The source is copied because the event's data may be gone when the timer fires; the
            // form as context cancels the call if it is destroyed first.
            QTimer::singleShot(0, m_form, [form = m_form, document, source = *source] {
                if (form)
                    NamedDocuments::Load(*form, document, source);
            });
        }
        // Consuming the event keeps the pane from also inserting the dropped text.
        return true;
    }

private:
    QPointer<Form1> m_form;
    QHash<QObject *, int> m_documents;
};

} // namespace

std::optional<NamedDocuments::Source> DroppedDocument(const QMimeData &data)
{
    using Kind = NamedDocuments::Source::Kind;
    // URLs take precedence: two files give nothing, even if the data also carries text.
    if (data.hasUrls()) {
        const QList<QUrl> urls = data.urls();
        if (urls.size() != 1)
            return std::nullopt;
        const QUrl &url = urls.first();
        if (url.isLocalFile())
            return NamedDocuments::Source {Kind::File, FileNames::fromUrl(url)};
        if (isWebAddress(url))
            return NamedDocuments::Source {Kind::Address, url.toString()};
        return std::nullopt;
    }
    if (data.hasText()) {
        // An address dragged from a browser's address bar may come as text only.
        const QString text = data.text().trimmed();
        const QUrl url(text, QUrl::StrictMode);
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char(' '))
            && isWebAddress(url))
            return NamedDocuments::Source {Kind::Address, text};
    }
    return std::nullopt;
}

void Install(Form1 &form)
{
    auto *filter = new DropFilter(form);
    filter->watch(form.Frame1, 1);
    // A scroll area receives its drags on the viewport, so that is what is watched.
    filter->watch(form.RichTextBox1->viewport(), 1);
    filter->watch(form.RichTextBox3->viewport(), 1);
    filter->watch(form.Frame3, 2);
    filter->watch(form.RichTextBox2->viewport(), 2);
    filter->watch(form.RichTextBox4->viewport(), 2);
}

} // namespace DocumentDrops
