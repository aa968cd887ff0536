#include "app/form1.h"

#include "app/accessible_menus.h"
#include "app/document_drops.h"
#include "app/operation_progress.h"
#include "app/program_icon.h"
#include "app/state_line.h"
#include "app/window_menus.h"
#include "compare/difference_travel.h"
#include "compare/explanation_tips.h"
#include "output/report_command.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/web_browser.h"
#include "rules/rules_editor.h"
#include "rules/window_rules.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The option captions fill their boxes: the indicator and the gap after it stay as narrow as the
// classic desktop's, or the last letter is cut off. A style rather than a style sheet, so that a
// skin's sheet still hands the options the window's font.
class NarrowOptionStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_RadioButtonLabelSpacing:
            return 2;
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle *narrowOptionStyle()
{
    static NarrowOptionStyle *style = [] {
        auto *created = new NarrowOptionStyle;
        created->setParent(qApp);
        return created;
    }();
    return style;
}

// Screen readers announce the main window as a window (a frame) named by its caption, and its
// client area as the pane that holds the controls. The web browser below the client area is never
// seen, and its engine keeps telling that its page has the keyboard: it is left out, so that a
// screen reader meets only the controls that the user sees.
class AccessibleWithoutBrowser final : public QAccessibleWidget
{
public:
    AccessibleWithoutBrowser(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    { }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> all = children();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

private:
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> shown;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface *child = QAccessibleWidget::child(i);
            if (child && !qobject_cast<WebBrowser *>(child->object()))
                shown.append(child);
        }
        return shown;
    }
};

QAccessibleInterface *accessibleMainWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1"))
        if (auto *form = qobject_cast<Form1 *>(object))
            return new AccessibleWithoutBrowser(form, QAccessible::Window);
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("ClientArea")
        && qobject_cast<Form1 *>(object->parent()))
        return new AccessibleWithoutBrowser(static_cast<QWidget *>(object), QAccessible::Client);
    return nullptr;
}

// The window's client area: white, with the program's icon drawn once at its top-left corner.
class ClientArea final : public QWidget
{
public:
    ClientArea(QWidget *parent, const QIcon &icon)
        : QWidget(parent)
        , m_icon(icon)
    { }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_icon.pixmap(32, 32));
    }

private:
    QIcon m_icon;
};

template<typename Widget> Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(Twips::toPixels(left, top, width, height));
    return widget;
}

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

// The desktop's font for a bar, set on it so that the window's font and its scale stay out.
void useDesktopFont(QWidget *widget)
{
    const QFont desktop = QApplication::font(widget);
    QFont font;
    font.setFamilies(desktop.families());
    if (desktop.pointSizeF() > 0)
        font.setPointSizeF(desktop.pointSizeF());
    else
        font.setPixelSize(desktop.pixelSize());
    font.setWeight(desktop.weight());
    font.setItalic(desktop.italic());
    widget->setFont(font);
}

void paintWhite(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    m_smallIcon = ProgramIcon::smallIcon();
    setWindowIcon(m_smallIcon);
    setFont(windowFont());
    paintWhite(this);
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleMainWindow), true);
    Q_UNUSED(factoryInstalled);
    AccessibleMenus::install();
    m_clientArea = new ClientArea(this, m_smallIcon);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setFixedSize(Twips::toPixels(kClientWidthTwips),
                               Twips::toPixels(kClientHeightTwips));
    paintWhite(m_clientArea);
    createControls();
    for (QWidget *control : {static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame2),
                             static_cast<QWidget *>(Frame3), static_cast<QWidget *>(Option1),
                             static_cast<QWidget *>(Option2), static_cast<QWidget *>(WebBrowser1)})
        m_designGeometry.insert(control, control->geometry());
    for (QPushButton *button : pushButtons())
        m_designGeometry.insert(button, button->geometry());
    nameForAssistiveTechnology();
    applyTabOrder();
    bindEvents();
    createRules();
    // Help on the results, laid over the panes and "Find Differences" after their own handlers.
    auto *tips = new ExplanationTips(
        this, {{RichTextBox1, RichTextBox2}, {RichTextBox3, RichTextBox4}, PushButton1},
        [this] { return Comparing; });
    connect(this, &Form1::findDifferencesEnded, tips, &ExplanationTips::finishRun);
    connect(this, &Form1::findDifferencesStopped, tips, &ExplanationTips::forget);
    tips->setRules(m_rules, m_rulesAction);
    m_reportAction = ReportCommand::Install(*this);
    tips->addMenuAction(m_reportAction);
    auto *travel
        = new DifferenceTravel(this, {RichTextBox1, RichTextBox2}, {RichTextBox3, RichTextBox4});
    // Progress and a way to stop, for loads and runs that take a while.
    new OperationProgress(*this);
    DocumentDrops::Install(*this);
    createBars();
    WindowMenus::Install(*this, *travel);
    new StateLine(*this);
    fixWindowSize();
}

void Form1::createBars()
{
    // The bars keep the desktop's own font and size; the window's font and its scale are the
    // layout's.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MenuBar"));
    useDesktopFont(m_menuBar);
    m_stateLine = new QStatusBar(this);
    m_stateLine->setObjectName(QStringLiteral("StateLine"));
    useDesktopFont(m_stateLine);
    m_stateLine->setSizeGripEnabled(false);
    m_stateLine->setAccessibleName(QStringLiteral("State"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_clientArea);
    layout->addWidget(m_stateLine);
    // The size is set here, not by the layout: the window's size stays fixed whatever the bars'
    // contents ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    bindMouseMove(m_menuBar, &Form1::Form_MouseMove);
    bindMouseMove(m_stateLine, &Form1::Form_MouseMove);
}

void Form1::fixWindowSize()
{
    // The layout's own measure: the menu bar's height for this width, the client area, and the
    // state line as its style sizes it.
    layout()->invalidate();
    setFixedSize(m_clientArea->width(), layout()->totalSizeHint().height());
    layout()->activate();
}

void Form1::createRules()
{
    m_rules = new Rules::WindowRules(this);
    // Scope rules shape the text of every page loaded from now on.
    connect(m_rules, &Rules::WindowRules::changed, this,
            [this] { WebBrowser1->setTextScope(m_rules->scope()); });
    m_rulesAction = new QAction(QStringLiteral("Rules..."), this);
    m_rulesAction->setObjectName(QStringLiteral("RulesAction"));
    m_rulesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_rulesAction->setShortcutContext(Qt::WindowShortcut);
    m_rulesAction->setToolTip(
        QStringLiteral("Choose the parts of the pages to compare and the lines to ignore"));
    addAction(m_rulesAction);
    connect(m_rulesAction, &QAction::triggered, this, &Form1::showRulesEditor);
}

Rules::RulesEditor *Form1::rulesEditor() const { return m_rulesEditor; }

void Form1::showRulesEditor()
{
    if (!m_rulesEditor)
        m_rulesEditor = new Rules::RulesEditor(*m_rules, this);
    m_rulesEditor->show();
    m_rulesEditor->raise();
    m_rulesEditor->activateWindow();
}

void Form1::nameForAssistiveTechnology()
{
    // What a screen reader says of each control: what it is for. Buttons, options and the document
    // frames are named by their captions (no name here); the panes have none, and the options
    // frame's is longer than a listener needs.
    const QList<std::tuple<QWidget *, const char *, const char *>> controls = {
        {RichTextBox1, "Document 1, full text",
         "The whole text of document 1; lines missing from document 2 are red"},
        {RichTextBox2, "Document 2, full text",
         "The whole text of document 2; lines missing from document 1 are red"},
        {RichTextBox3, "Document 1, lines missing from document 2",
         "The lines of document 1 that have no equal line in document 2"},
        {RichTextBox4, "Document 2, lines missing from document 1",
         "The lines of document 2 that have no equal line in document 1"},
        {PushButton3, nullptr, "Choose HTML files on disk for document 1"},
        {PushButton4, nullptr, "Choose HTML files on disk for document 2"},
        {PushButton6, nullptr, "Type a web address for document 1"},
        {PushButton7, nullptr, "Type a web address for document 2"},
        {PushButton10, nullptr, "Tells where to send questions"},
        {PushButton11, nullptr, "Loads the two sample pages into both documents"},
        {PushButton1, nullptr,
         "Marks and lists the lines of each document that are missing from the other"},
        {Option1, nullptr, "Show both full texts with the differing lines in red"},
        {Option2, nullptr, "Show only the lists of differing lines"},
        {PushButton2, nullptr, "Save what document 1's pane shows to a text file"},
        {PushButton5, nullptr, "Save what document 2's pane shows to a text file"},
        {PushButton8, nullptr, "Copy what document 1's pane shows"},
        {PushButton9, nullptr, "Copy what document 2's pane shows"},
        {Frame1, nullptr, "Document 1"},
        {Frame2, "Display Options", "Choose between full texts and lists of differing lines"},
        {Frame3, nullptr, "Document 2"},
    };
    for (const auto &[widget, name, description] : controls) {
        if (name)
            widget->setAccessibleName(QString::fromUtf8(name));
        widget->setAccessibleDescription(QString::fromUtf8(description));
    }
}

Form1::~Form1() = default;

void Form1::createControls()
{
    auto frame = [this](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *box = place(new QGroupBox(caption, m_clientArea), l, t, w, h);
        box->setObjectName(QLatin1String(name));
        box->setFocusPolicy(Qt::NoFocus);
        paintWhite(box);
        return box;
    };
    auto pane = [](const char *name, QWidget *parent, int l, int t, int w, int h) {
        auto *box = new RichTextBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setTwipsGeometry(l, t, w, h);
        return box;
    };
    auto button = [this](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *push = place(new QPushButton(caption, m_clientArea), l, t, w, h);
        push->setObjectName(QLatin1String(name));
        push->setFont(buttonFont());
        paintWhite(push);
        return push;
    };
    auto option = [](const char *name, const QString &caption, QWidget *parent, int l, int t, int w,
                     int h) {
        auto *radio = place(new QRadioButton(caption, parent), l, t, w, h);
        radio->setObjectName(QLatin1String(name));
        radio->setStyle(narrowOptionStyle());
        paintWhite(radio);
        return radio;
    };

    Frame1 = frame("Frame1", QStringLiteral("HTML File #1"), 120, 120, 3840, 4965);
    RichTextBox1 = pane("RichTextBox1", Frame1, 240, 300, 3360, 4485);
    RichTextBox3 = pane("RichTextBox3", Frame1, 240, 300, 3360, 1215);
    Frame3 = frame("Frame3", QStringLiteral("HTML File #2"), 4080, 120, 3840, 4965);
    RichTextBox2 = pane("RichTextBox2", Frame3, 240, 300, 3360, 4485);
    RichTextBox4 = pane("RichTextBox4", Frame3, 240, 300, 3360, 1215);
    PushButton3 = button("PushButton3", QStringLiteral("Load HTML #1"), 120, 5220, 3840, 405);
    PushButton4 = button("PushButton4", QStringLiteral("Load HTML #2"), 4080, 5220, 3840, 405);
    PushButton6 = button("PushButton6", QStringLiteral("Load Site #1"), 120, 5730, 3840, 405);
    PushButton7 = button("PushButton7", QStringLiteral("Load Site #2"), 4080, 5730, 3840, 405);
    PushButton10 = button("PushButton10", QStringLiteral("Help"), 120, 6240, 3840, 405);
    PushButton11
        = button("PushButton11", QStringLiteral("Load Sample/Example HTML"), 4080, 6240, 3840, 405);
    PushButton1 = button("PushButton1", QStringLiteral("Find Differences"), 120, 6750, 7800, 405);
    Frame2 = frame("Frame2",
                   QStringLiteral("Display Options (Change After Clicking Find Differences)"), 120,
                   7260, 7800, 705);
    Option1 = option("Option1", QStringLiteral("Display All Lines - Highlight Differences"), Frame2,
                     240, 300, 3600, 255);
    Option2 = option("Option2", QStringLiteral("Display Just Lines with Differences"), Frame2, 3960,
                     300, 3495, 255);
    PushButton2 = button("PushButton2", QStringLiteral("Save Results #1"), 120, 8070, 3840, 405);
    PushButton5 = button("PushButton5", QStringLiteral("Save Results #2"), 4080, 8070, 3840, 405);
    PushButton8 = button("PushButton8", QStringLiteral("Copy Result #1 To Clipboard"), 120, 8580,
                         3840, 405);
    PushButton9 = button("PushButton9", QStringLiteral("Copy Result #2 To Clipboard"), 4080, 8580,
                         3840, 405);
    // Below the client area: a live browser that is never seen.
    WebBrowser1 = place(new WebBrowser(m_clientArea), 120, 9600, 2655, 1155);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
}

void Form1::fitInto(const QRect &available)
{
    const QSize design(Twips::toPixels(kClientWidthTwips), Twips::toPixels(kClientHeightTwips));
    // The window's frame is drawn by the desktop, and the bars keep their size.
    const QSize frame = frameGeometry().size() - geometry().size();
    const int bars = height() - m_clientArea->height();
    const double scale
        = std::min({1.0, double(available.width() - frame.width()) / design.width(),
                    double(available.height() - frame.height() - bars) / design.height()});
    if (scale == m_layoutScale || scale <= 0)
        return;
    m_layoutScale = scale;
    auto scaled = [scale](const QRect &rect) {
        return QRect(int(std::lround(rect.x() * scale)), int(std::lround(rect.y() * scale)),
                     int(std::lround(rect.width() * scale)),
                     int(std::lround(rect.height() * scale)));
    };
    m_clientArea->setFixedSize(int(design.width() * scale), int(design.height() * scale));
    fixWindowSize();
    for (auto it = m_designGeometry.cbegin(); it != m_designGeometry.cend(); ++it)
        it.key()->setGeometry(scaled(it.value()));
    for (RichTextBox *pane : {RichTextBox1, RichTextBox2, RichTextBox3, RichTextBox4})
        pane->setGeometry(
            scaled(Twips::toPixels(pane->Left(), pane->Top(), pane->Width(), pane->Height())));
    QFont font = windowFont();
    font.setPointSizeF(font.pointSizeF() * scale);
    setFont(font);
    font = buttonFont();
    font.setPointSizeF(font.pointSizeF() * scale);
    for (QPushButton *button : pushButtons())
        button->setFont(font);
}

QList<QPushButton *> Form1::pushButtons() const
{
    return {PushButton1, PushButton2, PushButton3, PushButton4,  PushButton5, PushButton6,
            PushButton7, PushButton8, PushButton9, PushButton10, PushButton11};
}

QList<QWidget *> Form1::tabOrder() const
{
    // Frames (tab indexes 1, 15 and 18) take no focus and are left out.
    return {WebBrowser1,  Option2,      Option1,      PushButton3,  PushButton2,  PushButton4,
            PushButton5,  PushButton6,  PushButton1,  PushButton7,  PushButton8,  PushButton9,
            PushButton10, PushButton11, RichTextBox3, RichTextBox1, RichTextBox4, RichTextBox2};
}

void Form1::applyTabOrder()
{
    const QList<QWidget *> order = tabOrder();
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

void Form1::setLoadedFrom(int document, const QString &names)
{
    m_loadedFrom[document == 1 ? 0 : 1] = names;
}

RichTextBox *Form1::fullTextPane(int document) const
{
    return document == 1 ? RichTextBox1 : RichTextBox2;
}

RichTextBox *Form1::differencePane(int document) const
{
    return document == 1 ? RichTextBox3 : RichTextBox4;
}

void Form1::bindEvents()
{
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runCommand(&Form1::Option1_Click, Option1);
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runCommand(&Form1::Option2_Click, Option2);
    });
    const QList<void (Form1::*)()> clicks
        = {&Form1::PushButton1_Click,  &Form1::PushButton2_Click, &Form1::PushButton3_Click,
           &Form1::PushButton4_Click,  &Form1::PushButton5_Click, &Form1::PushButton6_Click,
           &Form1::PushButton7_Click,  &Form1::PushButton8_Click, &Form1::PushButton9_Click,
           &Form1::PushButton10_Click, &Form1::PushButton11_Click};
    const QList<void (Form1::*)()> hovers
        = {&Form1::PushButton1_MouseMove, &Form1::PushButton2_MouseMove,
           &Form1::PushButton3_MouseMove, &Form1::PushButton4_MouseMove,
           &Form1::PushButton5_MouseMove, &Form1::PushButton6_MouseMove,
           &Form1::PushButton7_MouseMove, &Form1::PushButton8_MouseMove,
           &Form1::PushButton9_MouseMove, &Form1::PushButton10_MouseMove,
           &Form1::PushButton11_MouseMove};
    const QList<QPushButton *> buttons = pushButtons();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        connect(
            buttons.at(i), &QPushButton::clicked, this,
            [this, button = buttons.at(i), click = clicks.at(i)] { runCommand(click, button); });
        bindMouseMove(buttons.at(i), hovers.at(i));
    }
    connect(qApp, &QApplication::focusChanged, this, &Form1::keepFocusOutOfBrowser);
    // The window's background is its client area's.
    bindMouseMove(m_clientArea, &Form1::Form_MouseMove);
    bindMouseMove(Frame1, &Form1::Frame1_MouseMove);
    bindMouseMove(Frame2, &Form1::Frame2_MouseMove);
    bindMouseMove(Frame3, &Form1::Frame3_MouseMove);
    bindMouseMove(RichTextBox1->viewport(), &Form1::RichTextBox1_MouseMove);
    bindMouseMove(RichTextBox2->viewport(), &Form1::RichTextBox2_MouseMove);
    bindMouseMove(RichTextBox3->viewport(), &Form1::RichTextBox3_MouseMove);
    bindMouseMove(RichTextBox4->viewport(), &Form1::RichTextBox4_MouseMove);
    bindMouseMove(Option1, &Form1::Option1_MouseMove);
    bindMouseMove(Option2, &Form1::Option2_MouseMove);
}

void Form1::runCommand(void (Form1::*handler)(), QWidget *control)
{
    const QPointer<QWidget> before = focusWidget();
    const bool wasActive = isActiveWindow();
    const WId windowId = internalWinId();
    (this->*handler)();
    // The engine's first page makes Qt build the window anew (its views draw through OpenGL),
    // and the new window is not the active one: the user, who was in it, would have to click
    // before any key worked.
    if (wasActive && !isActiveWindow() && internalWinId() != windowId
        && !QApplication::activeWindow())
        activateWindow();
    // A command (the loads, above all) may leave the keyboard nowhere, or in a pane that it
    // hid: it goes back where the user was, or to the control that ran the command.
    returnFocus(before ? before.data() : control, control);
}

void Form1::returnFocus(QWidget *user, QWidget *control)
{
    // A window that the command opened (the rules editor, a dialog) keeps the keyboard.
    if (QWidget *active = QApplication::activeWindow(); active && active != this)
        return;
    QWidget *target = visibleCounterpart(user);
    if (!target)
        target = visibleCounterpart(control);
    if (target && focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
}

QWidget *Form1::visibleCounterpart(QWidget *control) const
{
    if (!control || control == WebBrowser1 || WebBrowser1->isAncestorOf(control)
        || !isAncestorOf(control))
        return nullptr;
    if (control->isVisibleTo(this) && control->isEnabled())
        return control;
    // A pane that the display options hid: the pane of the same document that they show.
    for (int document = 1; document <= 2; ++document) {
        if (control != fullTextPane(document) && control != differencePane(document))
            continue;
        for (RichTextBox *pane : {fullTextPane(document), differencePane(document)}) {
            if (pane->isVisibleTo(this))
                return pane;
        }
    }
    return nullptr;
}

void Form1::keepFocusOutOfBrowser(QWidget *old, QWidget *now)
{
    // Nobody sees the browser: should the engine take the keyboard all the same, it goes back to
    // the control that had it, or to the first visible control.
    if (!now || (now != WebBrowser1 && !WebBrowser1->isAncestorOf(now)))
        return;
    QWidget *target = visibleCounterpart(old);
    for (QWidget *control : tabOrder()) {
        if (target)
            break;
        if (control->focusPolicy() & Qt::TabFocus)
            target = visibleCounterpart(control);
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void Form1::bindMouseMove(QWidget *widget, void (Form1::*handler)())
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    m_mouseMoveHandlers.insert(widget, handler);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (const auto handler = m_mouseMoveHandlers.value(watched)) {
            // A control that ignores a mouse move passes it on to its container, and entering
            // a control enters its containers too; only the control under the pointer runs its
            // handler, as a button's hand would otherwise be undone by the window's arrow.
            const auto *widget = static_cast<QWidget *>(watched);
            const auto *single = dynamic_cast<const QSinglePointEvent *>(event);
            if (!single || !widget->childAt(single->position().toPoint()))
                (this->*handler)();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::setOptionValue(QRadioButton *option, bool selected)
{
    if (!selected) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
        return;
    }
    if (option->isChecked()) {
        // Already selected: no toggle signal comes, but the click behaviour still runs.
        if (option == Option1)
            Option1_Click();
        else if (option == Option2)
            Option2_Click();
        return;
    }
    option->setChecked(true);
}

void Form1::setMousePointer(Pointer pointer)
{
    m_pointer = pointer;
    applyPointerToAll();
}

void Form1::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    m_hasMouseIcon = true;
    applyPointerToAll();
}

void Form1::applyPointerToAll()
{
    QCursor cursor(Qt::ArrowCursor);
    if (m_pointer == Pointer::Hourglass)
        cursor = QCursor(Qt::WaitCursor);
    else if (m_pointer == Pointer::Custom && m_hasMouseIcon)
        cursor = m_mouseIcon;
    // One shape for the whole window: the panes show it too, not their text cursor.
    setCursor(cursor);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setCursor(cursor);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does: outside a dialog Qt's buttons ignore it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    if (enter && button && pushButtons().contains(button)) {
        button->animateClick();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::showEvent(QShowEvent *event)
{
    // A skin loaded at start-up may have changed the bars' height since the window was made.
    fixWindowSize();
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}
