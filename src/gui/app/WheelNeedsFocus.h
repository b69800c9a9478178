#pragma once

#include <QObject>

class QWidget;

// Drop-down lists and spin boxes under the mouse take the wheel only when they have the focus;
// otherwise the wheel scrolls the page they are on, so scrolling never changes a setting.
class WheelNeedsFocus : public QObject
{
    Q_OBJECT

public:
    // Guards every drop-down list and spin box inside root.
    static void guardChildrenOf(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
