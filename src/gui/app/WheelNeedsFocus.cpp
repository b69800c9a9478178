#include "gui/app/WheelNeedsFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

void WheelNeedsFocus::guardChildrenOf(QWidget *root)
{
    auto *guard = new WheelNeedsFocus(root);
    const auto guardOne = [guard](QWidget *w) {
        // A click or Tab gives the focus; the wheel alone does not.
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    };
    for (QComboBox *box : root->findChildren<QComboBox *>())
        guardOne(box);
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        guardOne(box);
}

bool WheelNeedsFocus::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::Wheel || !widget || widget->hasFocus())
        return false;
    // The page around the box scrolls instead.
    if (QWidget *parent = widget->parentWidget())
        QApplication::sendEvent(parent, event);
    return true;
}
