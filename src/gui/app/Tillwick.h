#pragma once

#include "core/data/DataFiles.h"
#include "core/quotes/HttpRequest.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class HttpClient;
class PostWriter;
class QuoteRun;
struct QuoteLookupResult;
class QAbstractButton;
class QAction;
class QAudioOutput;
class QMediaPlayer;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;
class StringGrid;
class Stores;
class TableStore;
class GraphsTab;
class TReName1;
class AccountsPane;
class OptionsTab;
struct WindowPlace;
class BackupPanel;
class TransferPanel;
class HistoryTab;
class PurchasesTab;
class QuotesTab;

// The main window: tool bar, account tree, the five tabs, status bar, entry panels, and every
// table store of the program. Its handlers live in the folders of their subsystems.
class TTillwick1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TTillwick1(QWidget *parent = nullptr);
    ~TTillwick1() override;

    // Closes every store, writing what is not yet written.
    void closeAllStores();
    // Writes every store with unwritten changes; the messages of the writes that failed.
    QStringList writeAllStores();
    // Tells the table files that could not be written and were not told yet.
    void tellWriteFailures();
    // Writes every post of the holdings, transactions and accounts before the next user event;
    // a batch of many posts holds it and writes once at its end.
    PostWriter *postWriter() const { return m_postWriter; }
    // The table stores by role.
    Stores *stores() const { return m_stores; }
    GraphsTab *graphs() const { return m_graphs; }
    OptionsTab *options() const { return m_options; }
    TransferPanel *transfer() const { return m_transfer; }
    PurchasesTab *purchases() const { return m_purchases; }
    HistoryTab *history() const { return m_history; }
    QuotesTab *quotes() const { return m_quotes; }
    // The help section of the tab shown: 1 to 5, in the order of the tabs.
    int helpSection() const;
    // The text colour of the grids and the account tree.
    QColor fontColor() const;

    // What tests and outside drivers read of the window's working state.
    double totalBefore() const;                     // the account's total before the last quote or edit
    double totalAfter() const;                      // and after it
    bool recalculating() const { return SKIP_FLG; } // a batch of average costs goes on
    void setRecalculating(bool on) { SKIP_FLG = on; }
    bool allQuotesRunning() const { return ALLQUOTES_FLG; }
    HttpResult lastResponse() const { return LRESPONSE; }
    QStringList priceMarkers() const { return {SRCHSTCK1, SRCHSTCK2, SRCHMUTFD1, SRCHMUTFD2}; }
    bool holdingsEdited() const; // a holdings cell was edited since the window showed
    QString focusedControl() const { return FOCUSEDCONTROL; }
    QTimer *timer() const { return Timer1; }
    QString rootPath() const { return ROOTPATH; }

    // Button groups.
    void EnableRowButtons();
    void DisableRowButtons();
    void EnableAllButtons();
    void DisableEditButtons();

    // Opening the tables with this window's stores and paths.
    DataPaths paths() const;
    bool OpenDataFile();
    bool OpenDataFile2();
    bool OpenDataFile3();
    bool OpenDataFile8();
    bool OpenAccountsFile();
    bool OpenOptionsFile();

    // Account tree.
    AccountsPane *accountsPane() const { return m_accountsPane; }
    // The account the window shows.
    QString currentAccount() const;
    // The account lines and their holding lines read again.
    void AddHoldingLines();
    // After a merge: the tables read again and the current account shown with its copies.
    void showAccountsAfterMerge();
    // The lot rule over the transactions shown, without the status notes of a single edit.
    bool recalculateShownHoldingQuietly();

    // Every grid's layout.
    void SetupAllGrids();

    // Quote page markers: fetched in the background, in use from their arrival.
    bool FetchSearchCodes();
    void LoadSearchCodes();

    // Quote runs.
    // A quote run, All Quotes, a single quote or a name retrieval goes on: what would conflict
    // with it is refused.
    bool quoteBusy() const
    {
        return quoteRunning() || m_allQuotesNext >= 0 || m_singleQuoteRunning || m_retrievingNames;
    }
    // A quote run over one account goes on (it holds itself here until its end steps are done).
    bool quoteRunning() const { return !m_quoteRun.isNull(); }
    void setRetrievingNames(bool on) { m_retrievingNames = on; }
    // The name window, working on the holdings shown.
    TReName1 *createNameWindow();
    // How many holdings' pages a run fetches ahead at once (1: one at a time).
    void setQuoteConcurrency(int lookups) { m_quoteConcurrency = lookups; }
    // The clock the automatic quote counts with; tests replace it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime clock() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    // Asks through the confirmation window; true when the user answered "OK".
    bool confirm(const QString &text);

public slots:
    // Start-up and shutdown.
    void FormCreate();
    void LoadAllTables();
    void FormShow();
    void TabControl1Change();
    void TMenuBtnClick();
    void FormResize();
    void TCloseBtnClick();
    bool FormCloseQuery();
    void FormClose();
    void Timer1Timer();

    // Accounts.
    void TMergeBtnClick();
    void TArchiveBtnClick();

    // The row commands, whose work depends on the tab in front.
    void TAddRowBtnClick();
    void TDelBtnClick();
    void TSaveBtnClick();

    // Quotes.
    void TQuoteBtnClick();
    void TSinglQtBtnClick();
    void TAllQtBtnClick();
    void TRenameBtnClick();

    // Help.
    void THelpBtnClick();

    // Reports.
    void TPrintBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Tool bar, left to right.
    QToolBar *ToolBar1 = nullptr;
    QPushButton *TNewBtn = nullptr;
    QPushButton *TSaveBtn = nullptr;
    QPushButton *TAddRowBtn = nullptr;
    QPushButton *TDelBtn = nullptr;
    QPushButton *TQuoteBtn = nullptr;
    QPushButton *TSinglQtBtn = nullptr;
    QPushButton *TAllQtBtn = nullptr;
    QPushButton *TUpBtn = nullptr;
    QPushButton *TDwnBtn = nullptr;
    QPushButton *TSortBtn = nullptr;
    QPushButton *TPrintBtn = nullptr;
    QPushButton *TMergeBtn = nullptr;
    QPushButton *TRenameBtn = nullptr;
    QPushButton *TMenuBtn = nullptr;
    QPushButton *TClcAveCst = nullptr;
    QPushButton *TArchiveBtn = nullptr;
    QPushButton *TTotalBtn = nullptr;
    QProgressBar *AniIndicator1 = nullptr;
    QPushButton *THelpBtn = nullptr;
    QPushButton *TCloseBtn = nullptr;

    // The account column beside the tabs.
    QSplitter *Splitter1 = nullptr;

    // Tabs.
    QTabWidget *TabControl1 = nullptr;

    QMediaPlayer *MediaPlayer1 = nullptr;
    QAudioOutput *AudioOutput1 = nullptr;

    // Status bar.
    QStatusBar *StatusBar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label20 = nullptr;
    QLabel *Label21 = nullptr; // realised gain of the holding chosen on the Purchases tab

    // Main menu.
    QMenuBar *MainMenu1 = nullptr;
    QAction *MenuItem7 = nullptr;

    QTimer *Timer1 = nullptr;

    // Hidden text buffers.
    QString Memo1;
    QString Memo12;

    // Quote pages: the markers, the one HTTP layer and its last answer.
    QString SRCHSTCK1;
    QString SRCHSTCK2;
    QString SRCHMUTFD1;
    QString SRCHMUTFD2;
    HttpClient *NetHTTP1 = nullptr;
    HttpResult LRESPONSE;

    // Shared state.
    bool FIRSTTIME_FLG = true;
    QString ROOTPATH;
    QString FILE_DELIM;
    QChar FILE_DELIM2;
    QString HELPPATH;
    QString FOCUSEDCONTROL = QStringLiteral("StringGrid1");
    int WINLEFT = 0;
    int WINTOP = 0;
    int WINHEIGHT = 0;
    int WINWIDTH = 0;
    bool SKIP_FLG = false;
    bool ALLQUOTES_FLG = false;
    bool MAC2_FLG = false;
    int TIME_ACCUM = 0;
    qint64 TIME1 = 0; // seconds since the epoch, by clock()

    void createStores();
    void createToolBar();
    void createAccountColumn();
    void createTabs();
    void createQuotesTab();
    void createPurchasesTab();
    void createHistoryTab();
    // Every grid of the window, of every tab.
    QList<StringGrid *> grids() const;
    void createOptionsGroups();
    void createStatusBar();
    void createMenus();
    void connectHandlers();
    void connectWindowHandlers();
    void connectAccountHandlers();
    void connectHoldingsHandlers();
    // What the options change outside their tab.
    void paintTextColor(const QColor &color);
    void showGridLines(bool vertical, bool horizontal);
    WindowPlace keepPlace();
    void takePlace(const WindowPlace &place);
    // The tree's line of the holding in that row of the store follows its figures.
    void refreshHoldingLine(const TableStore &store, int row);
    void setRowButtonsEnabled(bool enabled);
    // The action of a tool-bar button's command: its menu entry's where it has one.
    QAction *command(const QAbstractButton *button) const { return m_commands.value(button); }
    void setCommandsEnabled(std::initializer_list<const QAbstractButton *> buttons, bool enabled);
    void createAccountsPane();
    // The window follows the account tree: what a click on it starts, the account it leaves and
    // the one it shows.
    void accountTreeClicked();
    void leaveAccount(const QString &account);
    void showAccount(const QString &account, const QString &text);
    // While quotes are retrieved, what would change the holdings is refused in this one place:
    // the commands are grey and the grids read-only.
    void lockForQuotes(bool locked);
    // History.cds read in the background: the busy indicator shows meanwhile, and a wait for it
    // shows the busy cursor.
    void followHistoryLoad();
    void historyWaitedFor();
    void historyLoaded(bool ok, const QString &message);
    void quoteAccount();
    void quoteNextAccount(); // of All Quotes, when the run before it has finished
    // Quit ends a run or a name retrieval, keeping what was posted.
    void endQuotesForQuit();
    // The last answer of a quote page, kept for a look at it.
    void keepQuoteResponse(const QuoteLookupResult &result);
    void singleQuoteArrived(const QVariant &id, double oldPrice, const QuoteLookupResult &result);
    // The window's steps of a quote run over the current account, in order.
    void beginQuoteRun();
    bool showAccountForQuotes(const QString &account); // true when the window was maximized
    void endQuoteRun(const QString &account);
    void showAccountAfterQuotes(const QString &account, bool wasMaximized);
    // The status bar names the holdings whose quote found no price, until the user moves on.
    void noteUnpriced(const TableStore &store);
    void forgetUnpricedNote();
    QList<TableStore *> allStores() const;
    void postGridEdits();
    void checkDataFolderWritable();
    // Status texts that tell of one moment or one holding (a backup, a holding's average cost) go
    // when the user moves on: to another holding, account or tab.
    void noteStatus(QLabel *label, const QString &text, const QString &account, const QString &symbol);
    void noteStatus(QLabel *label, const QString &text, const TableStore &store); // its current holding
    void clearStatusNotes(const QString &keptHolding = QString()); // keeps the notes of that holding
    void statusFollowsHolding(const TableStore &store);            // the notes of others go

    PostWriter *m_postWriter = nullptr;
    Stores *m_stores = nullptr;
    GraphsTab *m_graphs = nullptr;
    AccountsPane *m_accountsPane = nullptr;
    OptionsTab *m_options = nullptr;
    BackupPanel *m_backup = nullptr;
    TransferPanel *m_transfer = nullptr;
    PurchasesTab *m_purchases = nullptr;
    HistoryTab *m_history = nullptr;
    QAction *m_busyAction = nullptr; // shows the busy indicator in the tool bar
    QHash<const QAbstractButton *, QAction *> m_commands;
    QHash<QAction *, bool> m_commandsBeforeLock; // enabled or not, while quotes are retrieved
    QuotesTab *m_quotes = nullptr;
    QPointer<QuoteRun> m_quoteRun;
    int m_allQuotesNext = -1; // the account line All Quotes takes next; -1: no round
    bool m_waitingForHistory = false;
    bool m_singleQuoteRunning = false;
    bool m_retrievingNames = false;
    QStringList m_unpricedSymbols; // of the last quote run, All Quotes or single quote
    QString m_unpricedNote;
    int m_quoteConcurrency = 6;
    bool m_runWasMaximized = false; // the window before a quote run showed it maximized
    std::function<QDateTime()> m_clock;
    bool m_shown = false;
    bool m_closed = false;
    struct StatusNote
    {
        QLabel *label;
        QString text;
        QString holding; // account and symbol of the holding it tells of
    };
    QList<StatusNote> m_statusNotes;
};
