#pragma once

#include "core/data/PostWriter.h"
#include "core/quotes/NameLookup.h"

#include <QDialog>
#include <QList>
#include <QVariant>

#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TTillwick1;

// The name window: fills the names of the current account's holdings, the blank ones or all.
class TReName1 : public QDialog
{
    Q_OBJECT

public:
    explicit TReName1(TTillwick1 *main);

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

    TTillwick1 *m_main;
    NameLookup *m_lookup = nullptr;
    // The holdings are taken first, so a name always goes to the holding whose symbol was sent.
    QList<QVariant> m_pending; // ids
    QVariant m_current;
    QString m_symbol;
    bool m_retried = false;
    std::optional<PostWriter::Batch> m_batch;
};
