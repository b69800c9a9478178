#include "gui/app/StyleList.h"

#include <QScrollBar>

#include <algorithm>

StyleList::StyleList(QWidget *parent)
    : QListWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize StyleList::sizeHint() const
{
    // The names as the list draws them, with its frame and the scroll bar that 36 names need.
    const int names = sizeHintForColumn(0) + 2 * spacing();
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    return {std::max(200, names + 2 * frameWidth() + scrollBar), QListWidget::sizeHint().height()};
}

QSize StyleList::minimumSizeHint() const
{
    return {sizeHint().width(), QListWidget::minimumSizeHint().height()};
}
