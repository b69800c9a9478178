#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLatin1String>
#include <QLineEdit>
#include <QWidget>

#include <initializer_list>

// Gives a new object the name its handlers and the tests find it by, and hands it back.
template<typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

inline QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    return named(new QLabel(text, parent), name);
}

inline QLineEdit *editBox(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setAccessibleName(accessibleName);
    return edit;
}

// A panel that floats over its parent's controls until it is closed.
inline QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    return frame;
}

// A row of buttons kept to the right, as the small windows end.
inline QHBoxLayout *rightAlignedRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}
