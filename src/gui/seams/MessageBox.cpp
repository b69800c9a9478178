/*
 * Puts every message box behind ask. It records the text and the default button and counts the
 * call, and only then decides: a queued answer is returned without building any box, and otherwise
 * a modal QMessageBox is shown. The overloads that take captions work out their button set with
 * buttonsOf. about turns on selectable plain text and the application's icon. Answers set with
 * setNextAnswer queue in g_nextAnswers and are used first set, first used.
 */
#include "gui/seams/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QList>

namespace {
// Queued answers, taken from the front by ask; empty means boxes are shown to the user.
QList<QMessageBox::StandardButton> g_nextAnswers;
QString g_lastText;
QMessageBox::StandardButton g_lastDefault = QMessageBox::NoButton;
int g_asked = 0;

// ORs each caption's button into one set, so {Yes, "Keep"}, {No, "Drop"} gives Yes|No; a button
// named twice adds nothing more.
QMessageBox::StandardButtons buttonsOf(const MessageBox::Captions &captions)
{
    QMessageBox::StandardButtons buttons;
    for (const auto &caption : captions)
        buttons |= caption.first;
    return buttons;
}
} // namespace

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    // NoButton is never queued as an answer; it empties the queue instead.
    if (answer == QMessageBox::NoButton)
        g_nextAnswers.clear();
    else
        g_nextAnswers.append(answer);
}

QString MessageBox::lastText()
{
    return g_lastText;
}

QMessageBox::StandardButton MessageBox::lastDefaultButton()
{
    return g_lastDefault;
}

int MessageBox::askedCount()
{
    return g_asked;
}

QMessageBox::StandardButton MessageBox::ask(QWidget *parent,
                                            QMessageBox::Icon icon,
                                            const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            const Captions &captions,
                                            bool aboutBox)
{
    // These are set before the queue is checked, so lastText, lastDefaultButton and askedCount
    // cover answered boxes as well as shown ones.
    g_lastText = text;
    g_lastDefault = defaultButton;
    ++g_asked;
    if (!g_nextAnswers.isEmpty())
        return g_nextAnswers.takeFirst();
    QMessageBox box(icon, title, text, buttons, parent);
    // A caption whose button is not in the box's set finds no button and is skipped.
    for (const auto &[button, caption] : captions) {
        if (QAbstractButton *b = box.button(button))
            b->setText(caption);
    }
    // With NoButton the box keeps the default Qt chooses.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (aboutBox) {
        // Paths and version numbers are worth copying into a question or a bug report.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        const QIcon icon = QApplication::windowIcon();
        // Without a window icon the box keeps its standard Information icon.
        if (!icon.isNull())
            box.setIconPixmap(icon.pixmap(64, 64));
    }
    // For standard buttons exec returns the clicked button's value, so it converts straight back
    // to the enum.
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent,
                                                const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return ask(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton
MessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    return ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent,
                                                 const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons)
{
    // NoButton here leaves the default button to Qt.
    return ask(parent, QMessageBox::Question, title, text, buttons, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent,
                                                 const QString &title,
                                                 const QString &text,
                                                 const Captions &captions,
                                                 QMessageBox::StandardButton defaultButton)
{
    return ask(parent, QMessageBox::Question, title, text, buttonsOf(captions), defaultButton, captions);
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent,
                                                const QString &title,
                                                const QString &text,
                                                const Captions &captions,
                                                QMessageBox::StandardButton defaultButton)
{
    return ask(parent, QMessageBox::Warning, title, text, buttonsOf(captions), defaultButton, captions);
}

void MessageBox::about(QWidget *parent, const QString &title, const QString &text)
{
    // The about box's answer is not used; OK is its only button.
    ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, {}, true);
}
