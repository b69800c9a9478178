#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <utility>

class QWidget;

// Every message box of the program goes through here, so a test can answer the next one
// instead of a person (setNextAnswer), and no test ever waits on a modal box.
class MessageBox
{
public:
    static QMessageBox::StandardButton warning(QWidget *parent,
                                               const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton
                                               = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    information(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent,
                                                const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons
                                                = QMessageBox::Yes | QMessageBox::No);

    // The program's About box: its icon, a plain text the user can select and copy, and OK.
    static void about(QWidget *parent, const QString &title, const QString &text);

    // A question whose buttons carry captions of their own, for choices the standard captions
    // do not name well.
    using Captions = QList<std::pair<QMessageBox::StandardButton, QString>>;
    static QMessageBox::StandardButton question(QWidget *parent,
                                                const QString &title,
                                                const QString &text,
                                                const Captions &captions,
                                                QMessageBox::StandardButton defaultButton);
    static QMessageBox::StandardButton warning(QWidget *parent,
                                               const QString &title,
                                               const QString &text,
                                               const Captions &captions,
                                               QMessageBox::StandardButton defaultButton);

    // The answer given to the next box instead of showing it; answers set one after another
    // answer the boxes in that order. NoButton drops them all, so boxes show again.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // The text of the last box asked for, shown or answered, and how many were asked for.
    static QString lastText();
    // The button the last box asked for would take Enter, or NoButton when it left that to Qt.
    static QMessageBox::StandardButton lastDefaultButton();
    static int askedCount();

private:
    static QMessageBox::StandardButton ask(QWidget *parent,
                                           QMessageBox::Icon icon,
                                           const QString &title,
                                           const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           const Captions &captions = {},
                                           bool aboutBox = false);
};
