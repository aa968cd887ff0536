#pragma once

#include <QString>
#include <QWidget>

// The embedded web browser that turns a page into the text a reader sees. It lives below the
// window's client area and is never seen.
class WebBrowser : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowser)

public:
    explicit WebBrowser(QWidget *parent = nullptr);
};
