#pragma once

#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class Stores;

// The date-range window: the history of the chosen holding between two dates, drawn again.
class TSelectDate1 : public QDialog
{
    Q_OBJECT

public:
    // Filters the history to the holding the second holdings view stands on, between the dates;
    // drawAgain draws the charts of what it shows.
    TSelectDate1(QWidget *parent, Stores &stores, std::function<void()> drawAgain);

    QLabel *Label1 = nullptr;
    QCalendarWidget *Calendar1 = nullptr;
    QLabel *Label2 = nullptr;
    QCalendarWidget *Calendar2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

private:
    Stores &m_stores;
    std::function<void()> m_drawAgain;
};
