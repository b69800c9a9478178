#pragma once

#include <QListWidget>

// The list of style names: never narrower than 200, and wide enough for its longest name in the
// font it has now, which a style may change.
class StyleList : public QListWidget
{
    Q_OBJECT

public:
    explicit StyleList(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
