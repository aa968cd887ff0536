#pragma once

#include "platform/common_dialog.h"
#include "platform/skin_framework.h"

#include <QCursor>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAction;
class QGroupBox;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class RichTextBox;
class WebBrowser;

namespace Rules {
class RulesEditor;
class WindowRules;
} // namespace Rules

// The main window. It holds every control by its name and routes each event to its handler; the
// work is done by the modules' procedures, which take the window and reach the controls they need.
class Form1 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    enum class Pointer { Default, Hourglass, Custom };

    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Client area as laid out, in twips.
    static constexpr int kClientWidthTwips = 8040;
    static constexpr int kClientHeightTwips = 9090;

    // The client area holds every control of the layout, at its twips; the menu bar above it and
    // the state line below it add to the window's frame, as a desktop's menu bar does, and move
    // nothing inside it.
    QWidget *clientArea() const { return m_clientArea; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QStatusBar *stateLine() const { return m_stateLine; }

    // The controls, named as the window's layout names them.
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    RichTextBox *RichTextBox1 = nullptr;
    RichTextBox *RichTextBox2 = nullptr;
    RichTextBox *RichTextBox3 = nullptr;
    RichTextBox *RichTextBox4 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton8 = nullptr;
    QPushButton *PushButton9 = nullptr;
    QPushButton *PushButton10 = nullptr;
    QPushButton *PushButton11 = nullptr;
    WebBrowser *WebBrowser1 = nullptr;
    CommonDialog CommonDialog1;
    SkinFramework SkinFramework1;

    // True while "Find Differences" runs; guards against a second run.
    bool Comparing = false;

    // The one pointer shape of the whole window.
    Pointer MousePointer() const { return m_pointer; }
    void setMousePointer(Pointer pointer);
    // The image that the custom pointer shows; without one it looks like the default arrow.
    void setMouseIcon(const QCursor &cursor);
    bool hasMouseIcon() const { return m_hasMouseIcon; }

    // Selects or clears an option from code; selecting runs its click behaviour as a click does.
    void setOptionValue(QRadioButton *option, bool selected);

    // Scales the client area down, keeping its layout's proportions, when the window does not fit
    // the area given (a screen's available area, where a display scale may make the window
    // larger than the screen); back to its own size when it fits. The places and sizes in twips
    // stay as they are; the menu bar and the state line keep their size.
    void fitInto(const QRect &available);
    double layoutScale() const { return m_layoutScale; }

    // The controls in the window's tab order.
    QList<QWidget *> tabOrder() const;
    // Every push button, PushButton1 to PushButton11.
    QList<QPushButton *> pushButtons() const;
    // The full-text and difference panes of document 1 or 2.
    RichTextBox *fullTextPane(int document) const;
    RichTextBox *differencePane(int document) const;

    // What a document was last loaded from, as a reader names it: the file names (", " between
    // several) or the address as typed; empty before its first load.
    QString loadedFrom(int document) const { return m_loadedFrom[document == 1 ? 0 : 1]; }
    void setLoadedFrom(int document, const QString &names);

    // The rules in force in this window: what the browser reads of each page, and which lines
    // "Find Differences" compares.
    Rules::WindowRules &rules() const { return *m_rules; }
    // Opens the rules editor; its shortcut works anywhere in the window, and the panes' edit menu
    // offers it.
    QAction *rulesAction() const { return m_rulesAction; }
    // "Save Report...", with its shortcut; the File menu and the panes' edit menu offer it.
    QAction *reportAction() const { return m_reportAction; }
    void showRulesEditor();
    // The editor, once it has been opened.
    Rules::RulesEditor *rulesEditor() const;

    // Event handlers.
    void Form_Load();
    void Form_Unload();
    void Form_MouseMove();
    void Frame1_MouseMove();
    void Frame2_MouseMove();
    void Frame3_MouseMove();
    void RichTextBox1_MouseMove();
    void RichTextBox2_MouseMove();
    void RichTextBox3_MouseMove();
    void RichTextBox4_MouseMove();
    void Option1_MouseMove();
    void Option2_MouseMove();
    void PushButton1_MouseMove();
    void PushButton2_MouseMove();
    void PushButton3_MouseMove();
    void PushButton4_MouseMove();
    void PushButton5_MouseMove();
    void PushButton6_MouseMove();
    void PushButton7_MouseMove();
    void PushButton8_MouseMove();
    void PushButton9_MouseMove();
    void PushButton10_MouseMove();
    void PushButton11_MouseMove();
    void Option1_Click();
    void Option2_Click();
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void PushButton10_Click();
    void PushButton11_Click();

signals:
    // "Find Differences" has run to its end, however it was started.
    void findDifferencesEnded();
    // The user stopped "Find Differences": the panes hold what it had done so far.
    void findDifferencesStopped();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createBars();
    // The window's fixed size: the client area as scaled, with the bars above and below it.
    void fixWindowSize();
    void nameForAssistiveTechnology();
    void applyTabOrder();
    void bindEvents();
    void bindMouseMove(QWidget *widget, void (Form1::*handler)());
    // Runs a command's handler; then the keyboard goes back to the control the user was in.
    void runCommand(void (Form1::*handler)(), QWidget *control);
    void returnFocus(QWidget *user, QWidget *control);
    // The control itself when it is shown and can take the keyboard; for a hidden pane, the
    // shown pane of the same document; else nullptr (also for the browser and its parts).
    QWidget *visibleCounterpart(QWidget *control) const;
    void keepFocusOutOfBrowser(QWidget *old, QWidget *now);
    void applyPointerToAll();
    void createRules();

    Pointer m_pointer = Pointer::Default;
    QCursor m_mouseIcon;
    bool m_hasMouseIcon = false;
    QIcon m_smallIcon;
    QHash<QObject *, void (Form1::*)()> m_mouseMoveHandlers;
    // The places of the controls as laid out, for scaling; the panes scale from their twips.
    QHash<QWidget *, QRect> m_designGeometry;
    double m_layoutScale = 1.0;
    Rules::WindowRules *m_rules = nullptr;
    QAction *m_rulesAction = nullptr;
    QAction *m_reportAction = nullptr;
    QWidget *m_clientArea = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QStatusBar *m_stateLine = nullptr;
    QPointer<Rules::RulesEditor> m_rulesEditor;
    QString m_loadedFrom[2];
};
