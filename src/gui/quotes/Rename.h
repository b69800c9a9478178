#pragma once

#include "core/data/PostWriter.h"
#include "core/quotes/NameLookup.h"

#include <QDialog>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

class HttpClient;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TableStore;

// The name window: fills the names of the current account's holdings, the blank ones or all.
class TReName1 : public QDialog
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool()> busy;                           // a quote run or retrieval goes on
        std::function<void(bool)> retrieving;                 // the retrieval starts (true) or ends
        std::function<QString(int row, int column)> cellText; // as the holdings grid shows it
        std::function<void(const HttpResult &)> answered;     // the last answer, kept for a look
    };
    // Names go to the holdings the holdings table shows.
    TReName1(QWidget *parent, TableStore &holdings, PostWriter *writer, HttpClient *http, Hooks hooks);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDName1 = nullptr;
    QRadioButton *RDName2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    // Starts filling the names; each holding's name is posted as its answer comes.
    void RetrieveNames();
    // Gives up the lookup in flight and ends the retrieval; the names posted stay.
    void stopRetrieving();

public slots:
    void FormCreate();
    void FormShow();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void lookUpNext();
    void nameArrived(const NameLookupResult &result);
    void endRetrieval();

    TableStore &m_holdings;
    PostWriter *m_writer;
    HttpClient *m_http;
    Hooks m_hooks;
    NameLookup *m_lookup = nullptr;
    // The holdings are taken first, so a name always goes to the holding whose symbol was sent.
    QList<QVariant> m_pending; // ids
    QVariant m_current;
    QString m_symbol;
    bool m_retried = false;
    std::optional<PostWriter::Batch> m_batch;
};
