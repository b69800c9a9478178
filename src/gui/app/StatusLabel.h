#pragma once

#include <QLabel>

// A label of the status bar. text() keeps the whole text, as the program sets it and reads it back.
// The label paints it to fit its width: long runs of blanks closed up, the font made up to a fifth
// smaller, and if it still does not fit, cut between words (elideWords), with the whole text as its
// tip. A long text therefore never widens the window or shows half a number.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // The text and font as painted at the present width.
    QString shownText() const;
    QFont shownFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fitted
    {
        QFont font;
        QString text;
        bool cut = false;
    };
    Fitted fitted() const;
    QRect textRect() const;
};
