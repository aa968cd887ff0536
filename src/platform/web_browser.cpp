#include "platform/web_browser.h"

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{ }
