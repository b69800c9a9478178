/*
 * Paints a QLabel's plain text so that it fits the label's width. fitted() first closes up long
 * runs of blanks, then tries the label's font at 100, 95, 90, 85 and 80 percent, and if none fits
 * it cuts the text between words with elideWords at the smallest size. paintEvent, shownText,
 * shownFont and the tooltip each call fitted() anew, so they always agree with the present width
 * and font and no fitted state is kept. A tooltip with the whole text, blanks simplified, appears
 * only when the text had to be cut.
 */
#include "gui/app/StatusLabel.h"

#include "gui/app/ElideWords.h"

#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

namespace {
// The status texts part one figure from the next by long runs of blanks; four keep them apart.
QString closedUp(const QString &text)
{
    // Built once; " {5,}" matches five or more blanks, each run becoming four, so "12" and "34"
    // with seven blanks between end with four; runs of four or fewer stay as they are.
    static const QRegularExpression longRun(QStringLiteral(" {5,}"));
    QString shown = text;
    return shown.replace(longRun, QStringLiteral("    "));
}

QFont scaled(const QFont &font, double factor)
{
    QFont smaller = font;
    // A font set in pixels has no point size, so its pixel size is scaled and rounded instead: 13
    // px at 0.8 gives 10.4, so 10.
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * factor);
    else
        smaller.setPixelSize(qRound(font.pixelSize() * factor));
    return smaller;
}
} // namespace

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QRect StatusLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

StatusLabel::Fitted StatusLabel::fitted() const
{
    const QString whole = closedUp(text());
    const int width = textRect().width();
    QFont font = this->font();
    // step 0 to 4 gives factors 1.0, 0.95, 0.90, 0.85 and 0.80, each applied to the label's own
    // font, not to the last try.
    for (int step = 0; step <= 4; ++step) {
        font = scaled(this->font(), 1.0 - 0.05 * step);
        if (QFontMetrics(font, this).horizontalAdvance(whole) <= width)
            return {font, whole, false};
    }
    // After the loop the font is the 80 percent one, and the cut is made to fit at that size.
    return {font, elideWords(whole, QFontMetrics(font, this), width), true};
}

QString StatusLabel::shownText() const
{
    return fitted().text;
}

QFont StatusLabel::shownFont() const
{
    return fitted().font;
}

QSize StatusLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(closedUp(text())) + margins.left() + margins.right()
                    + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize StatusLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone: the layout may give the label less than its text needs.
    const QMargins margins = contentsMargins();
    // U+2026 is the horizontal ellipsis.
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

bool StatusLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (fitted().cut)
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text().simplified(), this);
        else
            QToolTip::hideText();
        // The event is taken here, so QLabel never shows a tooltip of its own.
        return true;
    }
    return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    const Fitted shown = fitted();
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(shown.font);
    style()->drawItemText(&painter,
                          textRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(),
                          isEnabled(),
                          shown.text,
                          foregroundRole());
}
