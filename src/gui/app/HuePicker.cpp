/*
 * A hue strip whose one piece of state, m_hue, stays in 0..359 because every input (mouse, arrow
 * keys, setColor) passes through setHue, which repaints only on a change. Presses, left-button
 * drags and arrow keys move the hue and then emit clicked; a double-click only emits
 * doubleClicked.
 */
#include "gui/app/HuePicker.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

HuePicker::HuePicker(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(20);
    setCursor(Qt::PointingHandCursor);
}

QColor HuePicker::color() const
{
    return QColor::fromHslF(m_hue / 360.0f, 1.0f, 0.5f).toRgb();
}

void HuePicker::setColor(const QColor &color)
{
    // hslHue() is -1 for a colour with no hue; max makes that hue 0.
    setHue(std::max(0, color.toHsl().hslHue()));
}

void HuePicker::setHue(int hue)
{
    // Wraps negatives too: -5 gives 355, and 365 gives 5.
    hue = ((hue % 360) + 360) % 360;
    if (hue != m_hue) {
        m_hue = hue;
        update();
    }
}

void HuePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, width(), 0);
    for (int h = 0; h <= 360; h += 30)
        gradient.setColorAt(h / 360.0, QColor::fromHsl(h % 360, 255, 128));
    const QRect strip = rect().adjusted(1, 3, -1, -3);
    p.fillRect(strip, gradient);
    // For example, on a strip 218 wide, hue 180 puts the marker at 1 + 109 = 110.
    const int x = strip.left() + m_hue * strip.width() / 360;
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(x - 3, 1, 6, height() - 2));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(QRect(x - 2, 2, 4, height() - 4));
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void HuePicker::pickAt(int x)
{
    // Clamping x to width-1 keeps the hue below 360: at width 220, x 219 gives 358, and x 110
    // gives 180.
    setHue(std::clamp(x, 0, width() - 1) * 360 / std::max(1, width()));
}

void HuePicker::mousePressEvent(QMouseEvent *event)
{
    pickAt(event->position().toPoint().x());
    emit clicked();
}

void HuePicker::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        pickAt(event->position().toPoint().x());
        emit clicked();
    }
}

void HuePicker::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

void HuePicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        setHue(m_hue + (event->key() == Qt::Key_Left ? -5 : 5));
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
