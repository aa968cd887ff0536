#include "app/form1.h"
#include "app/main_startup.h"

#include "platform/runtime.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace Main {

namespace {

// The button-face colour by reference: the widget drops the colours set for it, inherits the
// desktop's palette and fills its background with the palette's button colour, so it follows the
// colour scheme of the desktop.
void takeButtonFace(QWidget *widget)
{
    widget->setPalette(QPalette());
    widget->setBackgroundRole(QPalette::Button);
}

bool isOptionCheckFrameOrLabel(const QWidget *control)
{
    return qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control)
        || qobject_cast<const QGroupBox *>(control) || qobject_cast<const QLabel *>(control);
}

} // namespace

void ApplySkin(Form1 &form)
{
    const QString skinFile = Runtime::ProgramFolder() + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinFile).isFile())
        return;
    takeButtonFace(&form);
    takeButtonFace(form.clientArea());
    const QList<QWidget *> controls = form.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (isOptionCheckFrameOrLabel(control))
            takeButtonFace(control);
    }
    form.SkinFramework1.LoadSkin(skinFile, QString());
    // A style sheet decides how the title bar and the frames' borders are drawn itself, so there
    // are no further skin options to switch on between loading and applying.
    form.SkinFramework1.ApplyWindow(&form);
}

} // namespace Main
