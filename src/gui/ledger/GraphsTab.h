#pragma once

#include <QObject>
#include <QString>

#include <functional>

class HuePicker;
class QAction;
class QBarSeries;
class QChartView;
class QFrame;
class QLineSeries;
class QMenu;
class QPieSeries;
class QPoint;
class QSplitter;
class QTabWidget;
class QWidget;
class Stores;

// The Graphs tab: the value of holdings over their history, and the account's holdings by value.
// It draws the history records the history table shows, for the whole account or one holding.
class GraphsTab : public QObject
{
    Q_OBJECT

public:
    // Adds the tab to tabs; askDateRange opens the window that picks a range of dates.
    GraphsTab(Stores &stores, QTabWidget *tabs, std::function<void()> askDateRange);

    QWidget *page() const { return TabItem3; }
    bool isShown() const;
    // The account whose history "Show All in Account" draws, and the holding "Show Current Stock"
    // draws.
    void followAccount(const QString &account);
    void followHolding(const QString &account, const QString &symbol);
    void popupMenu(const QPoint &at);

    void ChartSetup();
    void drawHoldingCharts(); // the pie and bars of the account's holdings
    // While the tab shows, the charts are drawn again with the history records added.
    void chartFollowsHistory();

public slots:
    void pmnuAllClick();
    void pmnuCurrentClick();
    void pmnuHistFilterClick();
    void pmnuChangeColorClick();
    void ColorPicker2DblClick();
    void Panel4DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createCharts();
    void createMenu();

    Stores &m_stores;
    QTabWidget *m_tabs;
    std::function<void()> m_askDateRange;

    QWidget *TabItem3 = nullptr;
    QSplitter *Splitter4 = nullptr;
    QSplitter *Splitter5 = nullptr;
    QChartView *Chart1 = nullptr;
    QChartView *Chart2 = nullptr;
    QChartView *Chart3 = nullptr;
    QLineSeries *Series1 = nullptr;
    QPieSeries *Series2 = nullptr;
    QBarSeries *Series3 = nullptr;
    QMenu *PopupMenu4 = nullptr;
    QAction *pmnuAll = nullptr;
    QAction *pmnuCurrent = nullptr;
    QAction *pmnuHistFilter = nullptr;
    QAction *MenuItem5 = nullptr;
    QAction *pmnuChangeColor = nullptr;
    QFrame *Panel4 = nullptr;
    HuePicker *ColorPicker2 = nullptr;

    bool GRPHALL_FLG = true; // the whole account, not one holding
    QString GRPHACCNT;
    QString GRPHSYMBL;
};
