#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/web_browser.h"
#include "testkit/scripted_dialogs.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class tst_Form1Layout : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_form = std::make_unique<Form1>(); }
    void cleanup() { m_form.reset(); }

    void controlPlaces_data();
    void controlPlaces();
    void captionsAndFonts();
    void fixedSizeWindowWithoutMaximise();
    void tabOrderThroughTheButtons();
    void optionsFormOneGroup();
    void spaceAndEnterPressTheFocusedButton_data();
    void spaceAndEnterPressTheFocusedButton();

private:
    std::unique_ptr<Form1> m_form;
};

void tst_Form1Layout::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    const QList<std::tuple<const char *, const char *, QRect>> table = {
        {"Frame1", "Form1", {120, 120, 3840, 4965}},
        {"RichTextBox1", "Frame1", {240, 300, 3360, 4485}},
        {"RichTextBox3", "Frame1", {240, 300, 3360, 1215}},
        {"Frame3", "Form1", {4080, 120, 3840, 4965}},
        {"RichTextBox2", "Frame3", {240, 300, 3360, 4485}},
        {"RichTextBox4", "Frame3", {240, 300, 3360, 1215}},
        {"PushButton3", "Form1", {120, 5220, 3840, 405}},
        {"PushButton4", "Form1", {4080, 5220, 3840, 405}},
        {"PushButton6", "Form1", {120, 5730, 3840, 405}},
        {"PushButton7", "Form1", {4080, 5730, 3840, 405}},
        {"PushButton10", "Form1", {120, 6240, 3840, 405}},
        {"PushButton11", "Form1", {4080, 6240, 3840, 405}},
        {"PushButton1", "Form1", {120, 6750, 7800, 405}},
        {"Frame2", "Form1", {120, 7260, 7800, 705}},
        {"Option1", "Frame2", {240, 300, 3600, 255}},
        {"Option2", "Frame2", {3960, 300, 3495, 255}},
        {"PushButton2", "Form1", {120, 8070, 3840, 405}},
        {"PushButton5", "Form1", {4080, 8070, 3840, 405}},
        {"PushButton8", "Form1", {120, 8580, 3840, 405}},
        {"PushButton9", "Form1", {4080, 8580, 3840, 405}},
        {"WebBrowser1", "Form1", {120, 9600, 2655, 1155}},
    };
    for (const auto &[name, container, rect] : table)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << rect;
}

void tst_Form1Layout::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(),
             Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
}

void tst_Form1Layout::captionsAndFonts()
{
    QCOMPARE(m_form->size(), QSize(Twips::toPixels(8040), Twips::toPixels(9090)));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_form->font().family(), QStringLiteral("Arial"));
    QCOMPARE(m_form->font().pointSizeF(), 9.0);
    QVERIFY(m_form->font().bold());
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(m_form->Frame2->title(),
             QStringLiteral("Display Options (Change After Clicking Find Differences)"));
    QCOMPARE(m_form->Option1->text(), QStringLiteral("Display All Lines - Highlight Differences"));
    QCOMPARE(m_form->Option2->text(), QStringLiteral("Display Just Lines with Differences"));
    for (QPushButton *button : m_form->pushButtons()) {
        QCOMPARE(button->font().pointSizeF(), 11.25);
        QVERIFY(button->font().bold());
    }
    QCOMPARE(m_form->PushButton11->text(), QStringLiteral("Load Sample/Example HTML"));
    // Below the client area: never seen.
    QVERIFY(m_form->WebBrowser1->geometry().top() >= m_form->height());
}

void tst_Form1Layout::fixedSizeWindowWithoutMaximise()
{
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
}

void tst_Form1Layout::tabOrderThroughTheButtons()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    // Starting from the options, Tab passes the buttons in this order.
    m_form->Option1->setChecked(true);
    m_form->Option1->setFocus();
    QStringList visited;
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
             QStringList({"PushButton3", "PushButton2", "PushButton4", "PushButton5", "PushButton6",
                          "PushButton1", "PushButton7", "PushButton8", "PushButton9",
                          "PushButton10", "PushButton11"}));
    QVERIFY(m_form->Frame1->focusPolicy() == Qt::NoFocus);
}

void tst_Form1Layout::optionsFormOneGroup()
{
    QVERIFY(!m_form->Option1->isChecked());
    QVERIFY(!m_form->Option2->isChecked());
    m_form->setOptionValue(m_form->Option2, true);
    QVERIFY(m_form->Option2->isChecked());
    m_form->setOptionValue(m_form->Option1, true);
    QVERIFY(m_form->Option1->isChecked());
    QVERIFY(!m_form->Option2->isChecked());
    // Selecting runs the click behaviour: mode 1 shows the full texts.
    QVERIFY(m_form->RichTextBox1->Visible());
    QVERIFY(!m_form->RichTextBox3->Visible());
    m_form->Option2->click();
    QVERIFY(!m_form->Option1->isChecked());
    QVERIFY(m_form->RichTextBox3->Visible());
    QVERIFY(!m_form->RichTextBox2->Visible());
}

void tst_Form1Layout::spaceAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

void tst_Form1Layout::spaceAndEnterPressTheFocusedButton()
{
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    m_form->PushButton10->setFocus();
    QTest::keyClick(m_form->PushButton10, Qt::Key(key));
    // Help answers with its one message.
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages.first().text.startsWith(QStringLiteral("Questions?")));
}

QTEST_MAIN(tst_Form1Layout)
#include "tst_form1_layout.moc"
