#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The confirmation window: a question with "OK" and "Cancel" over the top left of its parent.
class TMessageWin1 : public QDialog
{
    Q_OBJECT

public:
    explicit TMessageWin1(QWidget *parent);

    // Waits for the answer; any way out but "OK" answers as Cancel.
    bool ask(const QString &text);

    QLabel *Label1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public slots:
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};
