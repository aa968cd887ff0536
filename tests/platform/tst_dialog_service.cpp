#include "platform/dialog_service.h"
#include "platform/toolkit_storage.h"
#include "support/error_report.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Works the program's real Qt dialogs as a user would: every few milliseconds it looks at the
// modal dialog that is open and lets the next expected step act on it. A dialog that no step
// expects is noted and closed, so a fault never leaves the test waiting on a modal dialog.
class DialogDriver
{
public:
    using Act = std::function<void(QWidget *)>;

    DialogDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10);
    }

    // The next dialog is expected to be of the class; the act must not block (it schedules
    // whatever closes the dialog).
    void expect(const char *className, Act act) { m_steps.push_back({className, std::move(act)}); }

    bool allStepsTaken() const { return m_steps.empty(); }
    QStringList unexpected;

private:
    struct Step
    {
        const char *className;
        Act act;
    };

    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // The dialog acted on last is still the same step until it has been hidden: closing it
        // or opening the next one may take a while on a busy machine. A dialog that never goes
        // is taken as a new one after ten seconds, so a fault cannot leave the test waiting.
        if (modal == m_last && !m_lastHidden && ++m_waited < 1000)
            return;
        m_waited = 0;
        watchForHide(modal);
        if (m_steps.empty() || !modal->inherits(m_steps.front().className)) {
            unexpected << QString::fromLatin1(modal->metaObject()->className());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                QTimer::singleShot(0, dialog, &QDialog::reject);
            return;
        }
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step.act(modal);
    }

    void watchForHide(QWidget *modal)
    {
        if (m_last)
            m_last->removeEventFilter(&m_hideFilter);
        m_last = modal;
        m_lastHidden = false;
        modal->installEventFilter(&m_hideFilter);
    }

    class HideFilter : public QObject
    {
    public:
        explicit HideFilter(bool &hidden)
            : m_hidden(hidden)
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Hide)
                m_hidden = true;
            return false;
        }

    private:
        bool &m_hidden;
    };

    QTimer m_timer;
    std::deque<Step> m_steps;
    QPointer<QWidget> m_last;
    bool m_lastHidden = false;
    HideFilter m_hideFilter {m_lastHidden};
    int m_waited = 0;
};

// What a screen reader reads of a label: the text it shows.
QString shownText(QLabel *label)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

struct ShownMessage
{
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString read;
};

// A step that reads a message box and presses its first button.
DialogDriver::Act readMessageAndClose(ShownMessage &shown)
{
    return [&shown](QWidget *widget) {
        auto *box = static_cast<QMessageBox *>(widget);
        shown.text = box->text();
        shown.format = box->textFormat();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shown.read = shownText(label);
        QAbstractButton *button = box->buttons().value(0);
        QTimer::singleShot(0, button, &QAbstractButton::click);
    };
}

// A home and a config folder of the test's own, set before Qt first looks for its settings.
std::unique_ptr<QTemporaryDir> g_home;

} // namespace

class tst_DialogService : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        g_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(g_home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_home->filePath(QStringLiteral(".config"))));
        // As the program does before its application object exists.
        ToolkitStorage::TurnOff();
    }

private slots:
    void init() { SetDialogs(nullptr); }
    void messageShowsItsTextAsItIs_data();
    void messageShowsItsTextAsItIs();
    void inputPromptShowsItsTextAsItIs();
    void inputFieldShowsTheOfferedTextWhole_data();
    void inputFieldShowsTheOfferedTextWhole();
    void saveNameTooLongIsToldAndTheDialogStaysOpen();
    void fileDialogKeepsNoHistory();
};

void tst_DialogService::messageShowsItsTextAsItIs_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("report");

    QTest::newRow("report quoting an address with a tag")
        << QStringLiteral("Cannot open \"http://[::1<b>\": it is neither a web address") << true;
    QTest::newRow("report of a text that looks like a whole page")
        << QStringLiteral("<html><body><h1>big</h1><p>a\r\nb</p></body></html>") << true;
    QTest::newRow("message with a tag and line ends")
        << QStringLiteral("<i>first</i> line\r\nsecond <br> line\r\rthird") << false;
}

void tst_DialogService::messageShowsItsTextAsItIs()
{
    QFETCH(QString, description);
    QFETCH(bool, report);

    const QString expected = report
        ? ComposeErrorReport(QStringLiteral("Form1.PushButton6_Click"), 104, description)
        : description;
    DialogDriver driver;
    ShownMessage shown;
    driver.expect("QMessageBox", readMessageAndClose(shown));
    if (report)
        ShowErrorReport(QStringLiteral("Form1.PushButton6_Click"), 104, description);
    else
        QCOMPARE(MsgBox(description), MsgBoxResult::Ok);

    QVERIFY(driver.allStepsTaken());
    QCOMPARE(driver.unexpected, QStringList());
    QCOMPARE(shown.text, expected);
    QCOMPARE(shown.format, Qt::PlainText);
    // Every character, the markup and the line ends included, reaches the reader.
    QCOMPARE(shown.read, expected);
}

void tst_DialogService::inputPromptShowsItsTextAsItIs()
{
    const QString prompt = QStringLiteral("Enter <b>URL</b> to .htm file:\r\n<i>second line</i>");
    DialogDriver driver;
    QString read;
    Qt::TextFormat format = Qt::AutoText;
    QString offered;
    driver.expect("QInputDialog", [&](QWidget *widget) {
        auto *dialog = static_cast<QInputDialog *>(widget);
        if (auto *label = dialog->findChild<QLabel *>()) {
            read = shownText(label);
            format = label->textFormat();
        }
        offered = dialog->textValue();
        dialog->setTextValue(QStringLiteral("http://typed.example/"));
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    const QString answer
        = InputBox(prompt, QStringLiteral("Title"), QStringLiteral("http://offered.example/"));

    QVERIFY(driver.allStepsTaken());
    QCOMPARE(driver.unexpected, QStringList());
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(read, prompt);
    QCOMPARE(offered, QStringLiteral("http://offered.example/"));
    QCOMPARE(answer, QStringLiteral("http://typed.example/"));
}

void tst_DialogService::inputFieldShowsTheOfferedTextWhole_data()
{
    QTest::addColumn<QString>("offered");
    QTest::newRow("the example address")
        << QStringLiteral("https://www.vantorel.example/samples/sample1.htm");
    QTest::newRow("a longer address")
        << QStringLiteral("https://pages.vantorel.example/archive/2026/12/comparison-sample.htm");
    QTest::newRow("a short text") << QStringLiteral("a.htm");
}

// The field is wide enough for the whole offered text: none of it is scrolled out of sight.
void tst_DialogService::inputFieldShowsTheOfferedTextWhole()
{
    QFETCH(QString, offered);
    DialogDriver driver;
    int textWidth = -1;
    int fieldRoom = -1;
    QString prompt;
    bool onScreen = false;
    driver.expect("QInputDialog", [&](QWidget *widget) {
        auto *dialog = static_cast<QInputDialog *>(widget);
        if (auto *edit = dialog->findChild<QLineEdit *>()) {
            textWidth = edit->fontMetrics().horizontalAdvance(edit->text());
            // The field's inner margin is 2 pixels on each side.
            const QMargins margins = edit->textMargins();
            fieldRoom = edit->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
        }
        if (auto *label = dialog->findChild<QLabel *>())
            prompt = label->text();
        onScreen = dialog->screen()->availableGeometry().width() >= dialog->frameGeometry().width();
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    InputBox(QStringLiteral("Enter URL to .htm file:"), QStringLiteral("Title"), offered);

    QVERIFY(driver.allStepsTaken());
    QCOMPARE(driver.unexpected, QStringList());
    QCOMPARE(prompt, QStringLiteral("Enter URL to .htm file:"));
    QVERIFY(textWidth > 0);
    QVERIFY2(
        fieldRoom >= textWidth,
        qPrintable(
            QStringLiteral("%1 pixels of text in a field of %2").arg(textWidth).arg(fieldRoom)));
    QVERIFY(onScreen);
}

void tst_DialogService::saveNameTooLongIsToldAndTheDialogStaysOpen()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
    // Two-byte letters: short enough in characters, too long in the bytes the file system counts.
    const QString longInBytes = QString(200, QChar(0x3b1)) + QStringLiteral(".txt");

    DialogDriver driver;
    ShownMessage first;
    ShownMessage second;
    auto typeName = [](const QString &name) {
        return [name](QWidget *widget) {
            auto *dialog = static_cast<QFileDialog *>(widget);
            dialog->selectFile(name);
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
        };
    };
    driver.expect("QFileDialog", typeName(longName));
    driver.expect("QMessageBox", readMessageAndClose(first));
    driver.expect("QFileDialog", typeName(longInBytes));
    driver.expect("QMessageBox", readMessageAndClose(second));
    driver.expect("QFileDialog", typeName(QStringLiteral("short.txt")));

    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Save");
    request.nameFilters = QStringList {QStringLiteral("All Files (*)")};
    request.startPath = folder.path();
    const QStringList chosen = Dialogs().chooseFiles(request);

    QCOMPARE(driver.unexpected, QStringList());
    QVERIFY(driver.allStepsTaken());
    for (const ShownMessage *told : {&first, &second}) {
        QVERIFY2(told->text.startsWith(QStringLiteral("The file name is too long")),
                 qPrintable(told->text));
        QCOMPARE(told->format, Qt::PlainText);
    }
    QVERIFY2(first.text.contains(QStringLiteral("this one has 304")), qPrintable(first.text));
    QVERIFY2(second.text.contains(QStringLiteral("this one has 404")), qPrintable(second.text));
    QCOMPARE(chosen, QStringList {folder.filePath(QStringLiteral("short.txt"))});
}

void tst_DialogService::fileDialogKeepsNoHistory()
{
    // The dialog opened on a folder and closed: its history, its last folder and its layout are
    // not kept under the home folder for the next start.
    QTemporaryDir folder(g_home->filePath(QStringLiteral("pages-XXXXXX")));
    QVERIFY(folder.isValid());
    DialogDriver driver;
    driver.expect("QFileDialog", [](QWidget *widget) {
        QTimer::singleShot(0, widget, [widget] { static_cast<QDialog *>(widget)->reject(); });
    });
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.nameFilters = QStringList {QStringLiteral("All Files (*)")};
    request.startPath = folder.path();
    QCOMPARE(Dialogs().chooseFiles(request), QStringList());
    QVERIFY(driver.allStepsTaken());
    QCOMPARE(driver.unexpected, QStringList());

    QStringList kept;
    QDirIterator it(g_home->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (!entry.startsWith(folder.path()))
            kept << entry;
    }
    QCOMPARE(kept.join(QLatin1Char(' ')), QString());
}

QTEST_MAIN(tst_DialogService)
#include "tst_dialog_service.moc"
