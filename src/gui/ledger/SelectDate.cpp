/*
 * A dialog with two calendars that narrows the history table to the holding the holdings view is
 * standing on, between a From day and a To day. The constructor builds the labels, calendars and
 * buttons, lays them out in a grid and sets both calendars to today through FormCreate. OK turns
 * each chosen day into date text, then orders and filters the shared history store. It calls the
 * drawAgain callback only when rows remain, so the charts are redrawn only for a range that has
 * data.
 */
#include "gui/ledger/SelectDate.h"

#include "core/data/DataFiles.h"
#include "core/data/DateText.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/help/HelpWin.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The stores reference is held, not copied, so the Stores object must outlive the dialog;
// drawAgain is moved in and called only from OKBtnClick.
TSelectDate1::TSelectDate1(QWidget *parent, Stores &stores, std::function<void()> drawAgain)
    : QDialog(parent)
    , m_stores(stores)
    , m_drawAgain(std::move(drawAgain))
{
    setObjectName(QStringLiteral("SelectDate1"));
    setWindowTitle(QStringLiteral("Select To and From Date"));
    resize(422, 246);

    Label1 = named(new QLabel(QStringLiteral("From Date"), this), "Label1");
    Calendar1 = named(new QCalendarWidget(this), "Calendar1");
    Label2 = named(new QLabel(QStringLiteral("To Date"), this), "Label2");
    Calendar2 = named(new QCalendarWidget(this), "Calendar2");
    for (QCalendarWidget *calendar : {Calendar1, Calendar2})
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Each calendar takes its label's text as its accessible name, so the two names match the
    // visible labels.
    Calendar1->setAccessibleName(Label1->text());
    Calendar2->setAccessibleName(Label2->text());
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CloseBtn = named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Label2, 0, 1);
    layout->addWidget(Calendar1, 1, 0);
    layout->addWidget(Calendar2, 1, 1);
    // The button row spans both columns of grid row 2, under the two calendars.
    layout->addLayout(rightAlignedRow({OKBtn, CloseBtn, HelpBtn}), 2, 0, 1, 2);

    connect(OKBtn, &QPushButton::clicked, this, &TSelectDate1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TSelectDate1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TSelectDate1::HelpBtnClick);
    // FormCreate runs last because it sets dates on calendars that must already exist.
    FormCreate();
}

void TSelectDate1::FormCreate()
{
    Calendar1->setSelectedDate(QDate::currentDate());
    Calendar2->setSelectedDate(QDate::currentDate());
}

// Nothing is done on show, so the calendars keep the dates chosen the last time the dialog was
// used.
void TSelectDate1::FormShow() {}

void TSelectDate1::OKBtnClick()
{
    // Each day becomes date text at midnight, trimmed and cut to its first eight characters, so
    // any time part after the date is dropped.
    const auto dayText = [](QCalendarWidget *calendar) {
        return FlopDate(QDateTime(calendar->selectedDate(), QTime(0, 0))).trimmed().left(8);
    };
    const QString from = dayText(Calendar1);
    // Records are stamped with the time of day after the date: the whole To day belongs in the
    // range, so the bound sorts after every stamp of that day.
    const QString to = dayText(Calendar2) + QLatin1Char('~');
    // The order and filter are set on the shared history store itself, so they stay in force after
    // the dialog closes.
    TableStore &h = *m_stores.history();
    const TableStore &holding = *m_stores.holdingsView();
    // The order is set before first(), so first() moves to the first row of the range in history
    // order.
    h.setIndexFieldNames(historyOrder());
    h.setFilter(holdingRangeFilter(holding.value(QStringLiteral("AccountNo")).toString(),
                                   holding.value(QStringLiteral("Symbol")).toString(),
                                   from,
                                   to));
    h.first();
    // With no rows in range, drawAgain is not called, but the filter stays set on the history
    // store.
    if (h.rowsShown() > 0)
        m_drawAgain();
}

void TSelectDate1::CloseBtnClick()
{
    close();
}

void TSelectDate1::HelpBtnClick()
{
    THelpWin1::showHelp();
}
