/* Vantorel's skin: a Qt style sheet. Calm blue-grey surfaces, white panes, and one accent colour
   for the command that matters most. Fonts stay as the window sets them. */

QWidget#Form1 {
    background-color: #eef2f6;
}

QGroupBox {
    background-color: #f7f9fb;
    border: 1px solid #c4cdd8;
    border-radius: 6px;
    margin-top: 0px;
    color: #24405f;
}

QGroupBox::title {
    subcontrol-origin: padding;
    subcontrol-position: top left;
    left: 9px;
    top: 2px;
    padding: 0px 3px;
}

QPlainTextEdit {
    background-color: #ffffff;
    border: 1px solid #b3bfcc;
    border-radius: 3px;
    selection-background-color: #c9dcf6;
    selection-color: #10233d;
}

QPlainTextEdit:focus {
    border: 1px solid #3b78c9;
}

QPushButton {
    color: #1c2a39;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #e3e9f0);
    border: 1px solid #a7b4c3;
    border-radius: 4px;
    padding: 0px 8px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f7fbff, stop: 1 #d7e5f5);
    border-color: #6d93c2;
}

QPushButton:pressed {
    background-color: #c8d9ee;
    border-color: #4f7bb3;
}

QPushButton:focus {
    border-color: #3b78c9;
}

QPushButton#PushButton1 {
    color: #ffffff;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #4a88d8, stop: 1 #2f67b3);
    border: 1px solid #285a9e;
}

QPushButton#PushButton1:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #5b97e3, stop: 1 #3772c2);
}

QPushButton#PushButton1:pressed {
    background-color: #2a5c9f;
}

QDialog QPushButton {
    min-width: 72px;
    padding: 4px 12px;
}

/* The options keep the window's font; it is named here too so that the skin reads whole. */
QRadioButton {
    font: bold 9pt "Arial";
    color: #1c2a39;
    background-color: transparent;
    spacing: 2px;
}

QRadioButton::indicator {
    width: 10px;
    height: 10px;
    border: 1px solid #8a99ab;
    border-radius: 6px;
    background-color: #ffffff;
}

QRadioButton::indicator:hover {
    border-color: #3b78c9;
}

QRadioButton::indicator:checked {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 #2f67b3, stop: 0.5 #2f67b3, stop: 0.6 #ffffff,
                                      stop: 1 #ffffff);
    border-color: #2f67b3;
}

QScrollBar:vertical {
    background: #f1f4f8;
    width: 12px;
    margin: 0px;
}

QScrollBar:horizontal {
    background: #f1f4f8;
    height: 12px;
    margin: 0px;
}

QScrollBar::handle:vertical {
    background: #bfc9d6;
    border-radius: 4px;
    min-height: 24px;
    margin: 2px;
}

QScrollBar::handle:horizontal {
    background: #bfc9d6;
    border-radius: 4px;
    min-width: 24px;
    margin: 2px;
}

QScrollBar::handle:hover {
    background: #98a8bc;
}

QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}

QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
