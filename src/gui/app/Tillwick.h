#pragma once

#include "core/data/DataFiles.h"
#include "core/quotes/HttpRequest.h"
#include "core/transfer/PeerManager.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class HttpClient;
class PostWriter;
class QuoteRun;
class PeerProfile;
class ReceivedChecks;
class TypingPause;
struct ReceivedFile;
struct QuotedHolding;
struct QuoteLookupResult;
class QBarSeries;
class QChartView;
class QLineSeries;
class QPieSeries;
class QAbstractButton;
class QAction;
class QAudioOutput;
class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QMediaPlayer;
class QRadioButton;
class HuePicker;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;
class StringGrid;
class Stores;
class TableStore;
class FieldBinder;
class GraphsTab;
class HistoryTab;
class PurchasesTab;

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
    // The table stores by role; the numbered members below are the same objects.
    Stores *stores() const { return m_stores; }
    GraphsTab *graphs() const { return m_graphs; }
    PurchasesTab *purchases() const { return m_purchases; }
    HistoryTab *history() const { return m_history; }
    // The help section of the tab shown: 1 to 5, in the order of the tabs.
    int helpSection() const;
    // The text colour of the grids and the account tree.
    QColor fontColor() const { return FONT_COLOR; }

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

    // Account tree and its panel.
    QSplitter *Splitter1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *pmnuAddNew = nullptr;
    QAction *pmnuEdit = nullptr;
    QAction *pmnuDelete = nullptr;
    QAction *pmnuMerge = nullptr;
    QAction *pmnuPrint = nullptr;
    QAction *pmnuExpand = nullptr;
    QAction *pmnuCollapse = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *PAddBtn = nullptr;
    QPushButton *PSaveBtn = nullptr;
    QPushButton *PCloseBtn = nullptr;

    // Tabs.
    QTabWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr;
    QWidget *TabItem5 = nullptr;

    // Quotes tab.
    StringGrid *StringGrid1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *pmnuDelete1 = nullptr;
    QAction *pmnuDeleteAll1 = nullptr;
    QAction *pmnuAddRow = nullptr;
    QAction *pmnuDashes = nullptr;
    QAction *pmnuSymbol = nullptr;
    QAction *pmnuSortName = nullptr;
    QAction *pmnuSortPrice = nullptr;
    QAction *pmnuSortCost = nullptr;
    QAction *pmnuSortAmt = nullptr;
    QAction *pmnuprchDate = nullptr;
    QFrame *Panel6 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QPushButton *QuoteInputExitBtn = nullptr;

    // Options tab.
    QListWidget *ListBox1 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *CMBSTRTACCNT = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLabel *Label9 = nullptr;
    QGroupBox *RDBSave = nullptr;
    QRadioButton *RDHIST1 = nullptr;
    QRadioButton *RDHIST2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CHKAUDIOPLY = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CHKAVCST = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *CMBTIME = nullptr;
    HuePicker *ColorPicker1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDBACKREST1 = nullptr;
    QRadioButton *RDBACKREST2 = nullptr;
    QPushButton *BackRestBtn = nullptr;
    QString WKFOLDER;

    // Options tab: transfer to another running copy.
    QLabel *Label12 = nullptr;
    QComboBox *CMBUSERS = nullptr;
    QPushButton *FindDevBtn = nullptr;
    QPushButton *SendFileBtn = nullptr;
    QGroupBox *GRPIPV = nullptr;
    QRadioButton *RDIPV4 = nullptr;
    QRadioButton *RDIPV6 = nullptr;
    QLabel *Label22 = nullptr;
    QListWidget *LSTPAIRED = nullptr; // the copies paired with: name, short fingerprint, when
    QPushButton *ForgetPairBtn = nullptr;
    PeerManager *TethMangr1 = nullptr;
    PeerProfile *TetheringAppProfile1 = nullptr;
    bool CONNECTED = false;
    qint32 WKRECV_COUNT = 0;
    // Starts a new copy of the program on the same data folder; tests look instead.
    std::function<void()> startNewCopy;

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
    QPixmap Image1; // up arrow of a holding line
    QPixmap Image2; // down arrow

    // Table stores (the files they work on are fixed when they are opened).
    TableStore *ClientDataSet1 = nullptr;  // holdings, Summary.cds
    TableStore *ClientDataSet2 = nullptr;  // transactions, Purchases.cds
    TableStore *ClientDataSet3 = nullptr;  // history, History.cds
    TableStore *ClientDataSet4 = nullptr;  // accounts, Accounts.cds
    TableStore *ClientDataSet5 = nullptr;  // options, Options.cds
    TableStore *ClientDataSet6 = nullptr;  // second summary view, Summary.cds
    TableStore *ClientDataSet7 = nullptr;  // SrchCodes.cds, never opened
    TableStore *ClientDataSet8 = nullptr;  // history archive, HistoryArcv.cds
    TableStore *ClientDataSet10 = nullptr; // scratch table of a restore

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
    bool RENMPRMPT_FLG = false;

    // Shared state.
    bool FIRSTTIME_FLG = true;
    QString CURRENT_ACCOUNT;
    QString FIRST_ACCOUNT;
    QString ROOTPATH;
    QString FILE_DELIM;
    QChar FILE_DELIM2;
    QString HELPPATH;
    QString STYLE_PATH;
    QString STYLE_NAME = QStringLiteral("Air");
    int STYLE_INDEX = 0;
    QColor FONT_COLOR = QColor(255, 255, 255);
    QString FOCUSEDCONTROL = QStringLiteral("StringGrid1");
    bool SAVETOFILE_FLG = false;
    bool ADD_FLG = false;
    bool USE_TIMER_FLG = false;
    int TIMER_INTERVAL = 0;
    int WINLEFT = 0;
    int WINTOP = 0;
    int WINHEIGHT = 0;
    int WINWIDTH = 0;
    double WKACCNTOT = 0;
    double WKTOTAL1 = 0;
    double WKTOTAL2 = 0;
    double WKTOTAL3 = 0;
    double WKTOTAL4 = 0;
    bool SKIP_FLG = false;
    bool ALLQUOTES_FLG = false;
    bool MAC2_FLG = false;
    int TIME_ACCUM = 0;
    qint64 TIME1 = 0; // seconds since the epoch, by clock()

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
    void BuildAccountTree();
    void AddHoldingLines();
    void AddHoldingLine();
    int FindAccountLine(const QString &number) const;
    int SelectedAccountLine() const;
    // The account of a "New Account" line that was never saved: no account yet.
    bool isUnsavedAccount(const QString &number) const;
    // Chooses the line-th account line as a click would.
    void selectAccountLine(int line);
    void StartNewAccount();
    // After a merge: the tables read again and the current account shown with its copies.
    void showAccountsAfterMerge();
    // The lot rule over the transactions shown, without the status notes of a single edit.
    bool recalculateShownHoldingQuietly();

    // Holdings grid layouts.
    void SetupGrid1();
    void SetupAllGrids();

    // Totals.
    void CalcAccountTotals(const QString &account);

    // Options and appearance.
    void LoadOptions();
    void SaveOptions();
    bool ApplyOptions();
    void ApplyDisplayAll();
    void ApplyGridFontColor();
    void StyleFontColor();
    // Loads the chosen style; when report is set a failure is told to the user.
    bool LoadStyleFile(bool report = true);

    // Backup and restore of the four account files.
    void BackupFiles();
    void RestoreFiles();
    void WriteBackupFiles();
    void ReadBackupFiles();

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
    bool isRetrievingNames() const { return m_retrievingNames; }
    void setRetrievingNames(bool on) { m_retrievingNames = on; }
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

    // Account tree.
    void TreeView1Click();
    void TNewBtnClick();
    void PSaveBtnClick();
    void PCloseBtnClick();
    void pmnuEditClick();
    void pmnuDeleteClick();
    void pmnuExpandClick();
    void pmnuCollapseClick();
    void ClientDataSet1AfterPost();
    void TMergeBtnClick();
    void TArchiveBtnClick();

    // Holdings grid.
    void ClientDataSet1NewRecord();
    void ClientDataSet1BeforePost();
    void StringGrid1Click();
    void StringGrid1CellClick(int Column);
    void StringGrid1EditingDone(int ACol, int ARow);
    void StringGrid1DragDrop(QWidget *panel, const QPoint &at);
    void TAddRowBtnClick();
    void QuoteInputExitBtnClick();
    void TUpBtnClick();
    void TDwnBtnClick();
    void TSortBtnClick();
    void pmnuSymbolClick();
    void pmnuSortNameClick();
    void pmnuSortPriceClick();
    void pmnuSortCostClick();
    void pmnuSortAmtClick();
    void pmnuprchDateClick();
    void TDelBtnClick();
    void pmnuDeleteAll1Click();
    void TSaveBtnClick();

    // Quotes.
    void TQuoteBtnClick();
    void TSinglQtBtnClick();
    void TAllQtBtnClick();
    void TRenameBtnClick();

    // Totals.
    void TTotalBtnClick();
    void TClcTotBtnClick();

    // Options and appearance.
    void ListBox1ItemClick();
    void CheckBox1Change();
    void CheckBox2Change();
    void RDHIST1Click();
    void RDHIST2Click();
    void Edit4DblClick();
    void ColorPicker1Click();

    // Transfer to another running copy.
    void FindDevBtnClick();
    void FindDevices();
    void TethMangr1EndManagersDiscovery(const QList<RemoteManager> &managers);
    void TethMangr1EndProfilesDiscovery();
    void ListPeerProfiles();
    void CMBUSERSChange();
    void SendFileBtnClick();
    void TetheringAppProfile1ResourceReceived(const ReceivedResource &resource);
    void RDIPV4Change();
    void RDIPV6Change();
    void TethMangr1RequestManagerPassword(const QString &managerText, QString *password);
    void TethMangr1RemoteManagerShutdown();
    void TethMangr1PairingRequested(quint64 ticket, const QString &name, const QString &code);
    void TethMangr1ConfirmPairing(const QString &name, const QString &code, bool *yes);
    bool askPairingCode(const QString &name, const QString &code);
    void ListPairedCopies();
    void ForgetPairBtnClick();

    // Backup and restore.
    void RDBACKREST1Change();
    void RDBACKREST2Change();
    void BackRestBtnClick();

    // Help.
    void THelpBtnClick();

    // Reports.
    void TPrintBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createStores();
    void createToolBar();
    void createAccountColumn();
    void createTabs();
    void createQuotesTab();
    void createPurchasesTab();
    void createHistoryTab();
    // Every grid of the window, of every tab.
    QList<StringGrid *> grids() const;
    void createOptionsTab();
    QWidget *createTransferGroup(QWidget *parent);
    QWidget *createBackupGroup(QWidget *parent);
    void createStatusBar();
    void createMenus();
    void connectHandlers();
    void connectWindowHandlers();
    void connectAccountHandlers();
    void connectHoldingsHandlers();
    void bindStores();
    void connectOptionsHandlers();
    void sortHoldings(const QString &order);
    // Holdings of the symbol in the account among those the holdings table shows.
    int holdingCount(const QString &account, const QString &symbol) const;
    // The transactions and history records that filter texts pick, told in a sentence for the
    // question before they are deleted with their holdings (empty when there are none), and
    // deleted.
    QString recordsGoingWith(const QStringList &keys, bool several);
    void removeRecords(const QStringList &keys);
    // The tree's line of the holding in that row of the store follows its figures.
    void refreshHoldingLine(const TableStore &store, int row);
    // A tree line for every holding the store shows; leaves the store and the current account on
    // its first row.
    void addEveryHoldingLine();
    void setRowButtonsEnabled(bool enabled);
    // The action of a tool-bar button's command: its menu entry's where it has one.
    QAction *command(const QAbstractButton *button) const { return m_commands.value(button); }
    void setCommandsEnabled(std::initializer_list<const QAbstractButton *> buttons, bool enabled);
    void makeArrowPictures();
    void setQuoteControlsEnabled(bool enabled);
    // History.cds read in the background: the busy indicator shows meanwhile, and a wait for it
    // shows the busy cursor.
    void followHistoryLoad();
    void historyWaitedFor();
    void historyLoaded(bool ok, const QString &message);
    bool refusedDuringQuoteRun();
    void quoteAccount();
    void quoteNextAccount(); // of All Quotes, when the run before it has finished
    // Quit ends a run or a name retrieval, keeping what was posted.
    void endQuotesForQuit();
    void singleQuoteArrived(const QVariant &id, double oldPrice, const QuoteLookupResult &result);
    // The steps of a quote run over the current account, in order.
    void beginQuoteRun();
    bool showAccountForQuotes(const QString &account); // true when the window was maximized
    QuotedHolding postQuotedPrice(int row, const QString &priceText, double oldPrice, double oldExtension);
    void showQuotedHolding(int row, const QString &symbol, double change, double accountDifference);
    void endQuoteRun(const QString &account);
    void showAccountAfterQuotes(const QString &account, bool wasMaximized);
    // The status bar names the holdings whose quote found no price, until the user moves on.
    void noteUnpriced(const TableStore &store);
    void forgetUnpricedNote();
    QList<TableStore *> allStores() const;
    void createPeerFacility();
    void startPeerFacility();
    void changeAdapter(bool checked, int adapter);
    bool receivedCopiesAreWhole(QString *failed) const;
    bool replaceWithReceived(QString *failed);
    void receivedFileChecked(const ReceivedFile &item);
    // The question about a whole transfer, once the user's typing has paused.
    void askAboutReceivedWhenQuiet();
    void askAboutReceived();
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
    PurchasesTab *m_purchases = nullptr;
    HistoryTab *m_history = nullptr;
    FieldBinder *m_edit8Binder = nullptr;
    FieldBinder *m_edit9Binder = nullptr;
    FieldBinder *m_edit10Binder = nullptr;
    QList<FieldBinder *> m_entryBinders; // every box of the Quotes tab's entry panel
    QAction *m_busyAction = nullptr;     // shows the busy indicator in the tool bar
    QHash<const QAbstractButton *, QAction *> m_commands;
    friend class QuoteRun;
    QPointer<QuoteRun> m_quoteRun;
    int m_allQuotesNext = -1; // the account line All Quotes takes next; -1: no round
    bool m_waitingForHistory = false;
    bool m_singleQuoteRunning = false;
    bool m_retrievingNames = false;
    bool m_fontColorPicked = false; // the grid text colour is the picker's, not the style's
    QStringList m_unpricedSymbols;  // of the last quote run, All Quotes or single quote
    QString m_unpricedNote;
    int m_quoteConcurrency = 6;
    std::function<QDateTime()> m_clock;
    bool m_shown = false;
    bool m_closed = false;
    QList<RemoteProfile> m_peers; // entry i of CMBUSERS shows entry i
    QByteArray m_receivingFrom;   // the copy whose transfer is arriving
    QStringList m_receivedNames;  // its files that arrived whole
    QString m_receivedSummary;    // what they hold, for the question
    QString m_receivedSender;
    ReceivedChecks *m_receivedChecks = nullptr; // files that arrived, checked in order
    quint32 m_receivedParts = 0;                // names them while they wait
    TypingPause *m_typingPause = nullptr;       // the question waits for a pause in the typing
    QTimer *m_receivedAsk = nullptr;
    struct StatusNote
    {
        QLabel *label;
        QString text;
        QString holding; // account and symbol of the holding it tells of
    };
    QList<StatusNote> m_statusNotes;
    QString m_editedAccount; // the account the account panel was filled from; empty for a new one
};
