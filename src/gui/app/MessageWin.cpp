/*
 * A fixed-size modal yes/no dialog. ask() puts the question into Label1 and blocks in exec(). OK
 * accepts and Cancel rejects through their slots, and ask returns true only for Accepted. Each
 * time it is shown, it is first moved to its parent's position.
 */
#include "gui/app/MessageWin.h"

#include <QLabel>
#include <QPushButton>

TMessageWin1::TMessageWin1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageWin1"));
    setWindowTitle(QStringLiteral("Message Window"));
    setModal(true);
    setFixedSize(328, 173);

    Label1 = new QLabel(QStringLiteral("Are You sure You want to Delete the Current Record ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont labelFont = Label1->font();
    labelFont.setPointSize(14);
    Label1->setFont(labelFont);
    Label1->setGeometry(41, 16, 245, 71);

    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setFont(buttonFont);
    OKBtn->setGeometry(24, 131, 80, 22);
    // As the default button, OK is the one that Enter presses.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setFont(buttonFont);
    CancelBtn->setGeometry(224, 131, 80, 22);

    connect(OKBtn, &QPushButton::clicked, this, &TMessageWin1::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TMessageWin1::CancelBtnClick);
}

void TMessageWin1::showEvent(QShowEvent *event)
{
    // Runs before the base handler, so the dialog is placed before the usual show handling.
    FormShow();
    QDialog::showEvent(event);
}

bool TMessageWin1::ask(const QString &text)
{
    Label1->setText(text);
    return exec() == QDialog::Accepted;
}

void TMessageWin1::FormShow()
{
    // With no parent, the dialog keeps whatever place the window system gives it.
    if (parentWidget())
        move(parentWidget()->pos());
}

void TMessageWin1::OKBtnClick()
{
    accept();
}

void TMessageWin1::CancelBtnClick()
{
    reject();
}
