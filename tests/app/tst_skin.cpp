/*
 * Checks what Main::ApplySkin does to the window when the skin file is absent, valid, broken or
 * the shipped one. Each case has a temporary program folder of its own, which init makes known to
 * Runtime, and the file has to be in place before ApplySkin or Form_Load looks for it. With no
 * file the surfaces stay white. With one they take the desktop's button colour, and they keep it
 * even if the style sheet is then refused with a Failure.
 */
#include "app/form1.h"
#include "app/main_startup.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/twips.h"
#include "support/connectivity.h"
#include "support/error_report.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

class tst_Skin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutSkinNothingChanges();
    void skinTurnsSurfacesToButtonFace();
    void brokenSkin_data();
    void brokenSkin();
    void brokenSkinReportedAt100();
    void shippedSkinApplies();
    void skinThatChangesTheBarsKeepsTheClientArea();

private:
    // Usable only between init and cleanup, while m_programFolder is set.
    QString skinPath() const { return m_programFolder->filePath(QStringLiteral("x/o.cjs")); }

    std::unique_ptr<QTemporaryDir> m_programFolder;
};

namespace {

// The colour each control's background shows.
QColor shownBackground(const QWidget *widget)
{
    // Asks for the role the widget really paints with, which it may inherit from its parent,
    // instead of assuming one palette entry.
    return widget->palette().color(widget->backgroundRole());
}

// Read afresh at each call, so it follows a palette set during a test.
QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

// The window and the controls that the skin recolours.
QList<QWidget *> recoloured(const Form1 &form)
{
    // The cast only lets the window join a list of non-const pointers; the callers just read
    // palettes from it.
    return {const_cast<Form1 *>(&form),
            form.clientArea(),
            form.Frame1,
            form.Frame2,
            form.Frame3,
            form.Option1,
            form.Option2};
}

} // namespace

void tst_Skin::init()
{
    m_programFolder = std::make_unique<QTemporaryDir>();
    Runtime::SetProgramFolder(m_programFolder->path());
}

void tst_Skin::cleanup()
{
    // Runtime lets go of the folder before it is deleted.
    Runtime::SetProgramFolder(QString());
    m_programFolder.reset();
}

void tst_Skin::withoutSkinNothingChanges()
{
    Form1 form;
    QVERIFY(buttonFace() != QColor(Qt::white)); // else this test could not tell them apart
    Main::ApplySkin(form);
    for (const QWidget *widget : recoloured(form))
        QCOMPARE(shownBackground(widget), QColor(Qt::white));
    QVERIFY(form.styleSheet().isEmpty());
    QVERIFY(!form.SkinFramework1.isLoaded());
}

void tst_Skin::skinTurnsSurfacesToButtonFace()
{
    // The rule picks one button by its object name, so a changed text colour there proves that the
    // sheet reaches the controls.
    TestFiles::write(skinPath(), "QPushButton#PushButton1 { color: #123456; }\n");
    Form1 form;
    // Taken before the skin, to compare with afterwards.
    const QColor paneBase = form.RichTextBox1->palette().color(QPalette::Base);
    Main::ApplySkin(form);

    for (const QWidget *widget : recoloured(form))
        QVERIFY2(shownBackground(widget) == buttonFace(), qPrintable(widget->objectName()));
    // Panes and push buttons keep their colours.
    QCOMPARE(form.RichTextBox1->palette().color(QPalette::Base), paneBase);
    for (const QPushButton *button : form.pushButtons())
        QCOMPARE(shownBackground(button), QColor(Qt::white));
    // The skin is applied to the window and reaches its controls.
    QCOMPARE(form.styleSheet(), QStringLiteral("QPushButton#PushButton1 { color: #123456; }\n"));
    // The form is never shown here, and Qt works out a style sheet's colours for a widget only
    // when it is polished.
    form.PushButton1->ensurePolished();
    QCOMPARE(form.PushButton1->palette().color(QPalette::ButtonText), QColor(0x12, 0x34, 0x56));
}

void tst_Skin::brokenSkin_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only blanks") << QByteArray(" \n\t\n");
    // The brace is never closed, so the sheet cannot be parsed.
    QTest::newRow("not a style sheet") << QByteArray("QWidget { color: red; ");
    // The length is given because the bytes contain zeros: without it the array would end at the
    // first one, after 8 of the 16 bytes.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void tst_Skin::brokenSkin()
{
    QFETCH(QByteArray, bytes);
    TestFiles::write(skinPath(), bytes);
    Form1 form;
    QVERIFY_THROWS_EXCEPTION(Failure, Main::ApplySkin(form));
    // The colours changed before the skin failed stay; no skin is applied.
    for (const QWidget *widget : recoloured(form))
        QCOMPARE(shownBackground(widget), buttonFace());
    QVERIFY(form.styleSheet().isEmpty());

    // The colour is the desktop's button face by reference: it follows a change of scheme.
    const QPalette desktop = QApplication::palette();
    // Changes a copy, so that desktop still holds the original palette for restoring.
    QPalette changed = desktop;
    changed.setColor(QPalette::Button, QColor(0x20, 0x80, 0x40));
    QApplication::setPalette(changed);
    for (const QWidget *widget : recoloured(form))
        QTRY_COMPARE(shownBackground(widget), QColor(0x20, 0x80, 0x40));
    // The palette belongs to the whole application and would carry over into later cases.
    QApplication::setPalette(desktop);
    QCoreApplication::processEvents();
}

void tst_Skin::brokenSkinReportedAt100()
{
    // Reaches the empty-file failure through Form_Load, which reports it in a message where
    // ApplySkin alone throws.
    TestFiles::write(skinPath(), "");
    ScriptedDialogs dialogs;
    bool checked = false;
    // Replaces the connectivity check's capture with a fixed reply and records that it was asked
    // for.
    Main::SetConnectivityCapture([&checked](QString &, bool, bool, bool) {
        checked = true;
        return QStringLiteral("64 bytes from 1.1.1.1");
    });
    Main::SetRandomDraw([] { return 0.5; });
    Form1 form;
    form.Form_Load();
    // The capture refers to the local checked, so it must be removed before this function returns.
    Main::SetConnectivityCapture({});
    Main::SetRandomDraw({});
    // Comparing the whole list also proves that no second message appeared.
    QCOMPARE(dialogs.messageTexts(),
             QStringList {
                 ComposeErrorReport(QStringLiteral("Form1.Form_Load"), 100,
                                    QStringLiteral("The skin file %1 is empty").arg(skinPath()))});
    QVERIFY(checked); // start-up went on with the connectivity check
    QVERIFY(form.Option1->isChecked());
}

void tst_Skin::shippedSkinApplies()
{
    // QFile::copy does not create folders, so x has to exist first.
    QVERIFY(QDir().mkpath(QFileInfo(skinPath()).path()));
    QVERIFY(QFile::copy(QStringLiteral(VANTOREL_PROGRAM_DATA "/x/o.cjs"), skinPath()));
    Form1 form;
    Main::ApplySkin(form);
    QVERIFY(form.SkinFramework1.isLoaded());
    QCOMPARE(form.styleSheet(), QString::fromUtf8(TestFiles::read(skinPath())));
    // It changes the look but not the fonts that the window sets.
    for (QWidget *control :
         {static_cast<QWidget *>(form.PushButton1), static_cast<QWidget *>(form.Frame2),
          static_cast<QWidget *>(form.Option1)}) {
        // Applies the sheet to the control now, so that a font rule in the skin would show in the
        // checks.
        control->ensurePolished();
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QVERIFY(control->font().bold());
    }
    QCOMPARE(form.PushButton1->font().pointSizeF(), 11.25);
    QCOMPARE(form.Option1->font().pointSizeF(), 9.0);
    QCOMPARE(form.PushButton1->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

// A skin may make the menu bar and the state line taller: the window grows by them, and the client
// area keeps its size and its place just below the menu bar.
void tst_Skin::skinThatChangesTheBarsKeepsTheClientArea()
{
    int plainMenuHeight = 0;
    {
        // A window without the skin gives the height to compare with; the block closes it before
        // the skin file is written.
        Form1 plain;
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plainMenuHeight = plain.menuBar()->height();
    }
    TestFiles::write(skinPath(), "QMenuBar { padding: 12px; }\nQStatusBar { min-height: 48px; }\n");
    Form1 form;
    Main::ApplySkin(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int menuHeight = form.menuBar()->height();
    const int stateHeight = form.stateLine()->height();
    QVERIFY(menuHeight > plainMenuHeight);
    QVERIFY(stateHeight >= 48);
    // The client size is set in twips, 1440 to the inch: at 96 dots per inch that is 15 to a
    // pixel, so 8040 by 9090 gives 536 by 606.
    const QSize client(Twips::toPixels(8040), Twips::toPixels(9090));
    QCOMPARE(form.clientArea()->geometry(), QRect(QPoint(0, menuHeight), client));
    // The three parts are stacked without gaps, so the window is exactly as tall as their sum and
    // the state line starts where the client area ends.
    QCOMPARE(form.size(), QSize(client.width(), menuHeight + client.height() + stateHeight));
    QCOMPARE(form.stateLine()->geometry().top(), menuHeight + client.height());
}

QTEST_MAIN(tst_Skin)
#include "tst_skin.moc"
