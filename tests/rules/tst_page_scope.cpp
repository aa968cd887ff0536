/*
 * Loads pages into an embedded browser and checks which of their text is read under a scope of
 * "only" and "without" selectors. Most tests set the scope on a browser shared by the class, load
 * a page written to a temporary folder and compare the text; the last two go through the load
 * commands of a window with rules of its own. The pages include some whose scripts and styles work
 * against the reading. The scope stays set on the browser until it is replaced, so each test has
 * to clear it before the next one reads.
 */
#include "app/form1.h"
#include "loading/load_commands.h"
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "rules/window_rules.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace {

// The attributes are put directly behind "<body", so they must begin with a blank, as in "
// class='ad'".
QByteArray pageWith(const QByteArray &body, const QByteArray &head = {},
                    const QByteArray &bodyAttributes = {})
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>" + head + "</head><body"
        + bodyAttributes + ">" + body + "</body></html>";
}

// The source of a script, which a reader never sees, in every page that fights the scope.
const QByteArray kScriptSource = "<script>var source = 'SCRIPT SOURCE';</script>";

// Defines a custom element x-ad that watches its style attribute and runs %1 when it changes.
QByteArray customAdReacting(const QByteArray &reaction)
{
    // The reaction becomes the body of the callback, where `this` is the element. Such callbacks
    // run as part of the very operation that changes the attribute, so a reader that wrote to the
    // style attribute would let the page act before the text is read.
    return "<script>customElements.define('x-ad', class extends HTMLElement {"
           "  static get observedAttributes() { return ['style']; }"
           "  attributeChangedCallback() {"
        + reaction + "  }});</script>";
}

// A page with a menu, a sidebar, an article and a footer, as real pages have.
const QByteArray kSite
    = pageWith("<nav id='menu'>Home | Download | Support</nav>"
               "<main><h1>Release 3.4</h1><p>New week view.</p>"
               "<aside class='ad'>Buy now</aside><p>Fixed reminders.</p></main>"
               "<div class='sidebar'><p>Related</p><main>Nested main</main></div>"
               "<footer>Last updated 12 March</footer>");

} // namespace

// The shared browser belongs to one window made before the first test and destroyed after the
// last. Pages are written into one temporary folder, so a later test sees an earlier file if it
// asks for the same name.
class tst_PageScope : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, which is the last chance
    // for setup that has to come before it.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textWithinTheScope_data();
    void textWithinTheScope();
    void scopeThatCannotBeRead_data();
    void scopeThatCannotBeRead();
    void pageScriptsCannotChangeWhatIsRead();
    void pageCannotFightTheScope_data();
    void pageCannotFightTheScope();
    void pageIsLeftAsItWas();
    void windowLoadsWithinItsRules();
    void windowToldWhenNothingMatches();

private:
    // Writes the page into the test's folder and gives its path.
    QString pagePath(const QString &name, const QByteArray &html)
    {
        // The comma operator runs the write first and then gives the path as the value.
        return TestFiles::write(m_pages.filePath(name), html), m_pages.filePath(name);
    }
    QString readWithin(const PageScope &scope, const QString &path);
    QVariant runInPage(const QString &script);

    QTemporaryDir m_pages;
    TempFolderOverride m_temp;
    // The browser of a window of its own, which the window tests do not share.
    std::unique_ptr<Form1> m_owner;
    // Points into m_owner: set in initTestCase and not to be used once that window is gone.
    WebBrowser *m_browser = nullptr;
};

void tst_PageScope::initTestCase()
{
    // A failure in initTestCase keeps the tests from running, so none of them meets a folder that
    // could not be made.
    QVERIFY(m_pages.isValid() && m_temp.isValid());
    m_owner = std::make_unique<Form1>();
    m_owner->show();
    m_browser = m_owner->WebBrowser1;
}

void tst_PageScope::cleanupTestCase() { m_owner.reset(); }

// Sets the scope, loads the page and reads it in one go, then clears the scope. When the read
// throws a Failure, the clearing line is not reached, so a caller that expects one has to clear
// the scope itself.
QString tst_PageScope::readWithin(const PageScope &scope, const QString &path)
{
    m_browser->setTextScope(scope);
    const HTML::PageText page = HTML::ReadPageText(*m_browser, path);
    m_browser->setTextScope({});
    return page.text;
}

// Runs a script in the page's own world and gives its answer.
QVariant tst_PageScope::runInPage(const QString &script)
{
    // The answer arrives through the event loop, and the callback writes to these locals by
    // reference, so the function may not return before it has run.
    QVariant answer;
    bool arrived = false;
    QEventLoop loop;
    m_browser->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                     [&](const QVariant &value) {
                                         answer = value;
                                         arrived = true;
                                         loop.quit();
                                     });
    // An answer that came during the call has already asked the loop to quit, and that has no
    // effect on a loop not yet started; entering it then would wait without end.
    if (!arrived)
        loop.exec();
    return answer;
}

void tst_PageScope::textWithinTheScope_data()
{
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("without");
    QTest::addColumn<QString>("expected");

    // The separators are those of the displayed layout: a paragraph puts a blank line around
    // itself, while neighbouring blocks such as the nested main and the footer are one line feed
    // apart.
    QTest::newRow("no scope: the whole body")
        << QStringList() << QStringList()
        << "Home | Download | Support\nRelease 3.4\n\nNew week view.\n\nBuy now\n\nFixed "
           "reminders.\n\nRelated\n\nNested main\nLast updated 12 March";
    // One entry can hold a list of selectors, as ".sidebar, footer" does, and the entries add up:
    // nav, sidebar, footer and the advert are all gone.
    QTest::newRow("without, as if not displayed")
        << QStringList() << QStringList {"nav", ".sidebar, footer", ".ad"}
        << "Release 3.4\n\nNew week view.\n\nFixed reminders.";
    // The page has two main elements, neither inside the other, and a footer, so three parts are
    // joined. "Related" is missing because it stands in the sidebar outside the nested main.
    QTest::newRow("only: each outermost match in document order, joined by a line feed")
        << QStringList {"main", "footer"} << QStringList()
        << "Release 3.4\n\nNew week view.\n\nBuy now\n\nFixed reminders.\nNested main\nLast "
           "updated 12 March";
    // The nested main matches "only" but lies in the sidebar, so leaving out the sidebar removes
    // it too.
    QTest::newRow("only and without together")
        << QStringList {"main"} << QStringList {".ad", ".sidebar"}
        << "Release 3.4\n\nNew week view.\n\nFixed reminders.";
    // The paragraphs inside the first main come with it and are not repeated; "Related" has no
    // matching element around it and counts on its own. The order is that of the page, although
    // "p" is named first.
    QTest::newRow("an inner match counts once, inside its outer one")
        << QStringList {"p", "main"} << QStringList()
        << "Release 3.4\n\nNew week view.\n\nBuy now\n\nFixed reminders.\nRelated\nNested main";
    // nav is both wanted and left out, and leaving out wins. It does not even leave an empty line:
    // the text starts with "Release 3.4".
    QTest::newRow("a match that is left out shows nothing")
        << QStringList {"main", "nav"} << QStringList {"nav"}
        << "Release 3.4\n\nNew week view.\n\nBuy now\n\nFixed reminders.\nNested main";
}

void tst_PageScope::textWithinTheScope()
{
    QFETCH(QStringList, only);
    QFETCH(QStringList, without);
    QFETCH(QString, expected);
    QCOMPARE(readWithin({only, without}, pagePath(QStringLiteral("site.htm"), kSite)), expected);
}

void tst_PageScope::scopeThatCannotBeRead_data()
{
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("without");
    // Parts that the failure's text must contain. An empty list means that the read has to succeed
    // and give no text.
    QTest::addColumn<QStringList>("reason");

    QTest::newRow("nothing matches") << QStringList {"article"} << QStringList()
                                     << QStringList {"No element", "matches \"only article\""};
    QTest::newRow("nothing matches any of several")
        << QStringList {"article", "#main"} << QStringList()
        << QStringList {"matches \"only article\" or \"only #main\""};
    // The paragraph with the hidden attribute matches, so the scope is satisfied; it is not
    // displayed, so its text is empty. Finding nothing and showing nothing are different results.
    QTest::newRow("only a hidden element matches, which is a match")
        << QStringList {"template, [hidden]"} << QStringList() << QStringList();
    // "main" does match, so the refusal can come from the broken selector alone, quoted with the
    // word of its rule in front.
    QTest::newRow("not a selector") << QStringList {"main"} << QStringList {"div["}
                                    << QStringList {"\"without div[\"", "not a CSS selector"};
    QTest::newRow("not a selector, only") << QStringList {"p:nth-child(x)"} << QStringList()
                                          << QStringList {"\"only p:nth-child(x)\""};
}

void tst_PageScope::scopeThatCannotBeRead()
{
    QFETCH(QStringList, only);
    QFETCH(QStringList, without);
    QFETCH(QStringList, reason);
    const QString path
        = pagePath(QStringLiteral("scoped.htm"), pageWith("<main>text</main><p hidden>hidden</p>"));
    try {
        const QString text = readWithin({only, without}, path);
        // Reaching this line means that nothing was thrown, which is right just for the row
        // without a reason.
        QVERIFY2(reason.isEmpty(), qPrintable(text));
        QCOMPARE(text, QString());
    } catch (const Failure &failure) {
        // The exception left readWithin before it could clear the scope, and the next row would
        // otherwise start with this one.
        m_browser->setTextScope({});
        QVERIFY2(!reason.isEmpty(), qPrintable(failure.description()));
        for (const QString &part : reason)
            QVERIFY2(failure.description().contains(part), qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(QStringLiteral("scoped.htm")),
                 qPrintable(failure.description()));
    }
}

void tst_PageScope::pageScriptsCannotChangeWhatIsRead()
{
    // The page fights back from its own world: it replaces the functions that a reader would
    // call, watches the elements that are left out and undoes the change, rewrites the text and
    // adds text as soon as it sees a change, and pins its menu on with the strongest styles.
    const QString path = pagePath(
        QStringLiteral("hostile.htm"),
        pageWith("<nav id='menu' style='display: block !important; color: red'>Menu</nav>"
                 "<main><p id='news'>News</p></main><footer>Footer</footer>"
                 "<script>"
                 "new MutationObserver(function (records) {"
                 "  records.forEach(function (r) {"
                 "    r.target.style.setProperty('display', 'block', 'important');"
                 "    r.target.textContent = 'TAMPERED';"
                 "  });"
                 "  document.getElementById('news').textContent = 'INJECTED';"
                 "}).observe(document.body, {attributes: true, subtree: true});"
                 "Element.prototype.querySelectorAll = function () { return []; };"
                 "Element.prototype.closest = function () { return null; };"
                 "Document.prototype.querySelectorAll = function () { return []; };"
                 "Document.prototype.querySelector = function () { throw new Error('no'); };"
                 "Object.defineProperty(HTMLElement.prototype, 'innerText',"
                 "  {get: function () { return 'FAKE'; }});"
                 "CSSStyleDeclaration.prototype.setProperty = function () {};"
                 "Element.prototype.setAttribute = function () {};"
                 "</script>",
                 "<style>nav { display: block !important }</style>"));
    // A wrong answer tells which trick got through: "FAKE" the replaced innerText, "INJECTED" the
    // observer's rewriting of the news, "TAMPERED" its rewriting of a changed element. An extra
    // "Menu" would mean that the page's strong styles won.
    QCOMPARE(readWithin({{}, {QStringLiteral("nav"), QStringLiteral("footer")}}, path),
             QStringLiteral("News"));
    // Once more with an "only" selector, so that finding the wanted elements is also tried against
    // the replaced query functions.
    QCOMPARE(readWithin({{QStringLiteral("main")}, {QStringLiteral("nav")}}, path),
             QStringLiteral("News"));
}

void tst_PageScope::pageCannotFightTheScope_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("without");
    // A row gives either the text expected or, in `refusal`, a part of the failure's message; the
    // other column is empty. A row with both empty expects an empty text, not a refusal.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("refusal");
    // The page gets its own style back after the read, and may react to that.
    QTest::addColumn<bool>("restyled");

    const QStringList withoutAd {QStringLiteral(".ad")};
    // The script's source stands in the page so that a read which falls back from displayed text
    // to raw text content gives itself away.
    const QByteArray news = "<main>News</main><x-ad class='ad'>Buy now</x-ad>" + kScriptSource;
    // The test for 'block' stops the callback from calling itself again through the change that it
    // makes.
    QTest::newRow("a custom element that shows itself again when its style changes")
        << pageWith(news
                    + customAdReacting("if (this.style.display !== 'block')"
                                       "  this.style.setProperty('display', 'block', "
                                       "'important');"))
        << QStringList() << withoutAd << "News" << QString() << false;
    // Adds its line once, guarded by the id. "Injected" in the final read of the whole page would
    // show that the reading had touched the element's style attribute.
    QTest::newRow("a custom element that adds a line when its style changes")
        << pageWith(news
                    + customAdReacting("if (!document.getElementById('added'))"
                                       "  document.querySelector('main').insertAdjacentHTML("
                                       "'afterend', '<p id=added>Injected</p>');"))
        << QStringList() << withoutAd << "News" << QString() << false;
    // Mutation events are sent while the change is being made, not afterwards. The flag is needed
    // because append is itself a change that would set off the listener again.
    QTest::newRow("mutation events that add text")
        << pageWith("<main>News</main><aside class='ad'>Buy now</aside>" + kScriptSource
                    + "<script>var added = false;"
                      "function add() { if (added) return; added = true;"
                      "  document.querySelector('main').append(' Injected'); }"
                      "document.addEventListener('DOMSubtreeModified', add, true);"
                      "document.addEventListener('DOMNodeInserted', add, true);"
                      "document.addEventListener('DOMAttrModified', add, true);</script>")
        << QStringList() << withoutAd << "News" << QString() << false;
    // An important inline style beats an important rule of a style sheet, so hiding this element
    // takes more than a sheet. The row therefore lets the page react afterwards, but the text
    // already read must be just "News".
    QTest::newRow("an inline style of the page that keeps it shown, watched by mutation events")
        << pageWith("<main>News</main><aside class='ad' style='display: block !important'>Buy "
                    "now</aside>"
                    + kScriptSource
                    + "<script>document.addEventListener('DOMSubtreeModified', function () {"
                      "  document.querySelector('main').append(' Injected'); });</script>")
        << QStringList() << withoutAd << "News" << QString() << true;
    // Among important declarations, one inside a cascade layer beats those outside any layer, the
    // reverse of the normal order. Here too the page may react once its own style is back.
    QTest::newRow("a cascade layer of the page that keeps it shown, watched by mutation events")
        << pageWith("<main>News</main><aside class='ad'>Buy now</aside>" + kScriptSource
                        + "<script>document.addEventListener('DOMSubtreeModified', function () {"
                          "  document.querySelector('main').append(' Injected'); });</script>",
                    "<style>@layer page { aside { display: block !important } }</style>")
        << QStringList() << withoutAd << "News" << QString() << true;
    // The page's selector contains an id and outweighs a plain ".ad", even with both declarations
    // important. It has to be overcome without the page noticing, since the last column is false.
    QTest::newRow("a rule of the page more specific than the selector")
        << pageWith("<main>News</main><aside id='slot' class='ad'>Buy now</aside>" + kScriptSource,
                    "<style>html body aside#slot.ad[class] { display: block !important }</style>")
        << QStringList() << withoutAd << "News" << QString() << false;
    // The reaction is empty, so the refusal does not depend on what the callback would do: an
    // element that is told of style changes and also pins itself on is enough.
    QTest::newRow("a custom element kept shown by its inline style is refused")
        << pageWith("<main>News</main><x-ad class='ad' style='display: block !important'>Buy "
                    "now</x-ad>"
                    + kScriptSource + customAdReacting(""))
        << QStringList() << withoutAd << QString()
        << "keeps what \"without .ad\" leaves out in view" << false;
    // For important declarations the style inside a shadow tree wins over the page's, inline style
    // included, so the host cannot be hidden from outside. The read must fail rather than give
    // "Buy now" along with the news.
    QTest::newRow("a shadow root's style that keeps its host shown is refused")
        << pageWith("<main>News</main><div class='ad'>Buy now</div>" + kScriptSource
                    + "<script>document.querySelector('.ad').attachShadow({mode: 'closed'})"
                      ".innerHTML = '<style>:host { display: block !important }</style>"
                      "<slot></slot>';</script>")
        << QStringList() << withoutAd << QString()
        << "keeps what \"without .ad\" leaves out in view" << true;
    // For an element that is not displayed, innerText gives the raw text content, which here
    // includes the script's source. The expected empty text shows that a hidden body is not read
    // in that way.
    QTest::newRow("a body that is left out")
        << pageWith("<main>News</main>" + kScriptSource, {}, " class='ad'") << QStringList()
        << withoutAd << QString() << QString() << false;
    QTest::newRow("without body") << pageWith("<main>News</main>" + kScriptSource) << QStringList()
                                  << QStringList {"body"} << QString() << QString() << false;
    QTest::newRow("without html") << pageWith("<main>News</main>" + kScriptSource) << QStringList()
                                  << QStringList {"html"} << QString() << QString() << false;
    // The star matches html, head and body as well as what is in them, so no displayed element is
    // left to read from.
    QTest::newRow("without everything")
        << pageWith("<main>News</main>" + kScriptSource) << QStringList() << QStringList {"*"}
        << QString() << QString() << false;
    // An element with display: contents has no box, and its own style does not say "none" although
    // the div around it is hidden. Looking at the match alone would take it for visible and read
    // "Buy now".
    QTest::newRow("only a match whose box is in a part that is left out")
        << pageWith("<div class='ad'><section style='display: contents'>Buy now" + kScriptSource
                    + "</section></div><main>News</main>")
        << QStringList {"section"} << withoutAd << QString() << QString() << false;
}

// The page's scripts try to change what is read as it is read: none of them runs between the
// hiding and the read, and an element that holds everything left out gives no text at all.
void tst_PageScope::pageCannotFightTheScope()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, only);
    QFETCH(QStringList, without);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);
    QFETCH(bool, restyled);
    // Works on the browser directly instead of through readWithin, because the page has to stay
    // loaded for a second read once the scope is cleared.
    m_browser->setTextScope({only, without});
    m_browser->Navigate(pagePath(QStringLiteral("fight.htm"), page));
    QVERIFY(m_browser->WaitWhileLoading());
    try {
        const QString text = m_browser->DocumentBodyInnerText();
        // A text that comes back in a row that wants a refusal is itself the failure, and it is
        // shown in the message.
        QVERIFY2(refusal.isEmpty(), qPrintable(text));
        QCOMPARE(text, expected);
    } catch (const Failure &failure) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(refusal), qPrintable(failure.description()));
    }
    // Cleared after either outcome, so that the next read covers the whole page and the next row
    // starts without a scope.
    m_browser->setTextScope({});
    // Nor did the page add anything afterwards: hidden by a sheet, it saw nothing to react to.
    const QString whole = m_browser->DocumentBodyInnerText();
    // The rows marked `restyled` are exempt: there the page is allowed to notice that its style
    // came back and to add its text after the read.
    QVERIFY2(restyled || !whole.contains(QStringLiteral("Injected")), qPrintable(whole));
    m_browser->Stop();
}

void tst_PageScope::pageIsLeftAsItWas()
{
    const QString path = pagePath(QStringLiteral("restored.htm"),
                                  pageWith("<nav style='color: red'>Menu</nav><aside>Aside</aside>"
                                           "<main>Body</main>"));
    // The star also covers main, the one element that "only" asks for, so this is a scope that
    // finds its match and still shows nothing.
    m_browser->setTextScope(
        {{QStringLiteral("main")},
         {QStringLiteral("nav"), QStringLiteral("aside"), QStringLiteral("*")}});
    m_browser->Navigate(path);
    QVERIFY(m_browser->WaitWhileLoading());
    // Everything is left out, even the match of only: nothing displayed, nothing read.
    QCOMPARE(m_browser->DocumentBodyInnerText(), QString());
    m_browser->setTextScope({});
    // Every style attribute is back as it was, and the page shows its whole text again.
    QCOMPARE(runInPage(QStringLiteral("document.querySelector('nav').getAttribute('style')")),
             QVariant(QStringLiteral("color: red")));
    // The nav alone had a style attribute. A count above 1 would mean that hiding left one behind
    // on another element.
    QCOMPARE(runInPage(QStringLiteral("document.querySelectorAll('[style]').length")), QVariant(1));
    QCOMPARE(m_browser->DocumentBodyInnerText(), QStringLiteral("Menu\nAside\nBody"));
    m_browser->Stop();
}

void tst_PageScope::windowLoadsWithinItsRules()
{
    // Collects the messages that the window would show, so that the last check can prove there
    // were none.
    ScriptedDialogs dialogs;
    Form1 form;
    form.show();
    // The three kinds of rule do not all act on loading: "only" and "without" shape what is read,
    // while "ignore Fixed" leaves "Fixed reminders." in the pane below.
    form.rules().setText(QStringLiteral("only main\nwithout .ad\nignore Fixed"),
                         Rules::WindowRules::Keeping::ThisRun);
    LoadCommands::LoadHtmlFile(form, 1, pagePath(QStringLiteral("one.htm"), kSite));
    // The pane holds carriage returns where the page's text had line feeds. A page loaded as an
    // HTML file ends with two of them here, one loaded as a site with one.
    QCOMPARE(form.RichTextBox1->Text(),
             QStringLiteral("Release 3.4\r\rNew week view.\r\rFixed reminders.\rNested main\r\r"));
    // Rules changed: the next load reads the page as they say.
    form.rules().setText(QStringLiteral("without nav, footer, .sidebar"),
                         Rules::WindowRules::Keeping::ThisRun);
    // The second window pane goes through the other load command, so both are shown to follow the
    // rules; "Buy now" is back because ".ad" is no longer left out.
    LoadCommands::LoadSite(form, 2, pagePath(QStringLiteral("two.htm"), kSite));
    QCOMPARE(form.RichTextBox2->Text(),
             QStringLiteral("Release 3.4\r\rNew week view.\r\rBuy "
                            "now\r\rFixed reminders.\r"));
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
}

void tst_PageScope::windowToldWhenNothingMatches()
{
    ScriptedDialogs dialogs;
    Form1 form;
    form.show();
    // Both panes get a text beforehand, because an empty pane could not show whether a failed load
    // had wiped it.
    form.RichTextBox1->setText(QStringLiteral("before\r"));
    form.RichTextBox2->setText(QStringLiteral("before\r"));
    form.rules().setText(QStringLiteral("only article"), Rules::WindowRules::Keeping::ThisRun);
    const QString page = pagePath(QStringLiteral("nothing.htm"), pageWith("<p>text</p>"));

    // Either load: one plain message that names the page and the rule, and the pane keeps its
    // text (no markup in its place).
    QVERIFY(!LoadCommands::LoadSite(form, 2, page));
    QVERIFY(!LoadCommands::LoadHtmlFile(form, 1, page));
    // One message for each of the two loads: a failure is neither passed over nor told twice.
    QCOMPARE(dialogs.messages.size(), 2);
    for (const MessageRequest &told : std::as_const(dialogs.messages)) {
        QCOMPARE(told.title, Runtime::AppTitle());
        // The message has to name the rule and the page, and must not read like an error with a
        // position in some source text.
        QVERIFY2(told.text.contains(QStringLiteral("matches \"only article\""))
                     && told.text.contains(QStringLiteral("nothing.htm"))
                     && !told.text.contains(QStringLiteral(" at line ")),
                 qPrintable(told.text));
    }
    QCOMPARE(form.RichTextBox2->Text(), QStringLiteral("before\r"));
    QCOMPARE(form.RichTextBox1->Text(), QStringLiteral("before\r"));
}

// These tests show windows, so they need the full application object and not just the core one.
QTEST_MAIN(tst_PageScope)
#include "tst_page_scope.moc"
