#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "platform/cursor_file.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "testkit/test_files.h"

#include <QEnterEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

class tst_Pointer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ourHandCursorFile();
    void otherPointerFiles_data();
    void otherPointerFiles();
    void rulePerControl_data();
    void rulePerControl();
    void oneShapeForTheWholeWindow();
    void hourglassKeptWhileFindDifferencesRuns();
    void withoutPointerImageButtonsShowTheArrow();

private:
    std::unique_ptr<Form1> m_form;
    RTB::ComparePacing m_pacing;
};

namespace {

const QString kHandFile = QStringLiteral(VANTOREL_PROGRAM_DATA "/HAND-M.CUR");
const QPoint kHandHotSpot(12, 1);

// A point of the widget that none of its controls covers.
QPointF bare(const QWidget *widget)
{
    for (int y = 2; y < widget->height(); y += 4) {
        for (int x = 2; x < widget->width(); x += 4) {
            if (!widget->childAt(x, y))
                return QPointF(x, y);
        }
    }
    return QRectF(widget->rect()).center();
}

void moveOver(QWidget *widget)
{
    const QPointF inside = bare(widget);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

void enter(QWidget *widget)
{
    const QPointF inside = bare(widget);
    QEnterEvent event(inside, inside, widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &event);
}

// What the pointer looks like over the widget: its own shape, or its container's.
bool showsHand(const QWidget *widget)
{
    const QCursor cursor = widget->cursor();
    return cursor.shape() == Qt::BitmapCursor && cursor.hotSpot() == kHandHotSpot;
}

Qt::CursorShape shape(const QWidget *widget) { return widget->cursor().shape(); }

// The widget that receives the mouse over a control: a pane's text area, or the control itself.
QWidget *target(Form1 &form, const QString &name)
{
    // The window's background is its client area's, the controls' container.
    if (name == QLatin1String("Form1"))
        return form.clientArea();
    QWidget *control = form.findChild<QWidget *>(name);
    if (auto *pane = qobject_cast<RichTextBox *>(control))
        return pane->viewport();
    return control;
}

} // namespace

void tst_Pointer::init()
{
    m_pacing = RTB::comparePacing();
    m_form = std::make_unique<Form1>();
    m_form->setMouseIcon(LoadCursorFile(kHandFile));
}

void tst_Pointer::cleanup()
{
    m_form.reset();
    RTB::setComparePacing(m_pacing);
}

void tst_Pointer::ourHandCursorFile()
{
    // Qt's icon reader takes cursor files; the hot spot comes from the file, on the fingertip.
    const QCursor hand = LoadCursorFile(kHandFile);
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    QCOMPARE(hand.hotSpot(), kHandHotSpot);
    const QImage image = hand.pixmap().toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(kHandHotSpot)) > 0, true); // the tip is drawn, not see-through
    QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
}

void tst_Pointer::otherPointerFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QPoint>("hotSpot");
    // Our cursor turned into an icon file: the same image with no hot spot of its own.
    QByteArray icon = TestFiles::read(kHandFile);
    icon[2] = 1;
    QTest::newRow("icon file takes its centre") << icon << true << QPoint(16, 16);
    QByteArray farHotSpot = TestFiles::read(kHandFile);
    farHotSpot[10] = char(200);
    QTest::newRow("hot spot beyond the image is kept inside")
        << farHotSpot << true << QPoint(31, 1);
    QTest::newRow("not an image") << QByteArray("not a cursor at all") << false << QPoint();
    QTest::newRow("cut short") << TestFiles::read(kHandFile).left(300) << false << QPoint();
    QTest::newRow("empty") << QByteArray() << false << QPoint();
}

void tst_Pointer::otherPointerFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(QPoint, hotSpot);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pointer.cur"));
    TestFiles::write(path, bytes);
    if (!loads) {
        QVERIFY_THROWS_EXCEPTION(Failure, LoadCursorFile(path));
        return;
    }
    QCOMPARE(LoadCursorFile(path).hotSpot(), hotSpot);
}

void tst_Pointer::rulePerControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hand");
    for (int i = 1; i <= 11; ++i)
        QTest::addRow("PushButton%d", i) << QStringLiteral("PushButton%1").arg(i) << true;
    for (const char *name :
         {"Form1", "Frame1", "Frame2", "Frame3", "RichTextBox1", "RichTextBox2", "RichTextBox3",
          "RichTextBox4", "Option1", "Option2", "MenuBar", "StateLine"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void tst_Pointer::rulePerControl()
{
    QFETCH(QString, name);
    QFETCH(bool, hand);
    Form1 &form = *m_form;
    QWidget *widget = target(form, name);
    QVERIFY(widget);
    // Start from the other shape, so that the move has something to change.
    form.setMousePointer(hand ? Form1::Pointer::Default : Form1::Pointer::Custom);
    moveOver(widget);
    QCOMPARE(form.MousePointer(), hand ? Form1::Pointer::Custom : Form1::Pointer::Default);
    QCOMPARE(showsHand(widget), hand);
    if (!hand)
        QCOMPARE(shape(widget), Qt::ArrowCursor);
    // Entering the control applies the same rule.
    form.setMousePointer(hand ? Form1::Pointer::Default : Form1::Pointer::Custom);
    enter(widget);
    QCOMPARE(showsHand(widget), hand);
}

void tst_Pointer::oneShapeForTheWholeWindow()
{
    Form1 &form = *m_form;
    form.RichTextBox1->setText(QString(400, QLatin1Char('\r'))); // shows a scroll bar
    form.show();
    const QList<QWidget *> everything = QList<QWidget *> {&form} + form.findChildren<QWidget *>();
    const QList<std::pair<Form1::Pointer, Qt::CursorShape>> states
        = {{Form1::Pointer::Default, Qt::ArrowCursor},
           {Form1::Pointer::Hourglass, Qt::WaitCursor},
           {Form1::Pointer::Custom, Qt::BitmapCursor}};
    for (const auto &[pointer, expected] : states) {
        form.setMousePointer(pointer);
        // The pane's own handling of the mouse must not bring back its text cursor.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                         form.RichTextBox1->viewport()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.RichTextBox1->viewport(), &move);
        form.setMousePointer(pointer);
        for (const QWidget *widget : everything)
            QVERIFY2(shape(widget) == expected,
                     qPrintable(widget->objectName() + QLatin1Char(' ')
                                + QLatin1String(widget->metaObject()->className())));
    }
}

void tst_Pointer::hourglassKeptWhileFindDifferencesRuns()
{
    Form1 &form = *m_form;
    form.setOptionValue(form.Option1, true);
    form.RichTextBox1->setText(QStringLiteral("a\rb\rc\rd\r"));
    form.RichTextBox2->setText(QStringLiteral("a\rx\r"));
    // The comparison yields after every line; each yield moves the mouse over a button, a pane
    // and an option, as the user may while it runs.
    QList<Qt::CursorShape> during;
    RTB::ComparePacing pacing = m_pacing;
    pacing.budgetMs = 0;
    pacing.step = 1;
    pacing.atYield = [&](int) {
        for (QWidget *widget :
             {static_cast<QWidget *>(form.PushButton3), form.RichTextBox1->viewport(),
              static_cast<QWidget *>(form.Option2)}) {
            moveOver(widget);
            during << shape(widget);
        }
    };
    RTB::setComparePacing(pacing);
    form.PushButton1->click();
    QVERIFY(!during.isEmpty());
    QCOMPARE(during, QList<Qt::CursorShape>(during.size(), Qt::WaitCursor));
    // The command set the default arrow when it ended; the next move over a button shows the hand.
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    moveOver(form.PushButton1);
    QVERIFY(showsHand(form.PushButton1));
}

void tst_Pointer::withoutPointerImageButtonsShowTheArrow()
{
    Form1 form; // start-up found no pointer file
    moveOver(form.PushButton10);
    QCOMPARE(form.MousePointer(), Form1::Pointer::Custom);
    QCOMPARE(shape(form.PushButton10), Qt::ArrowCursor);
}

QTEST_MAIN(tst_Pointer)
#include "tst_pointer.moc"
