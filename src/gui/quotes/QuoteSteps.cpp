// The window's steps of a quote run: what it shows at the start and after the end.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/PriceLookup.h"
#include "core/quotes/PriceText.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuotesTab.h"

#include <QAction>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>

void TTillwick1::keepQuoteResponse(const QuoteLookupResult &result)
{
    LRESPONSE = result.last;
    Memo12 = QString::fromUtf8(result.lastBody);
}

void TTillwick1::beginQuoteRun()
{
    m_purchases->markChart();
    SRCHMUTFD1 = lastPriceMarker();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyAction->setVisible(true);
    TQuoteBtn->setText(QStringLiteral("STOP"));
    lockForQuotes(true);
}

bool TTillwick1::showAccountForQuotes(const QString &account)
{
    m_quotes->resetTotals();
    // A long list gets the whole screen for the run; the window then goes back as the user had it.
    const bool wasMaximized = isMaximized();
    if (m_quotes->grid()->model()->rowCount() > 25)
        showMaximized();

    TableStore &s = *m_stores->holdings();
    s.setFilter(accountFilter(account));
    s.first();
    if (m_options->averageCostOnQuote())
        m_purchases->CalcAccountAveCosts();
    SKIP_FLG = false;
    SetupAllGrids();
    s.first();
    m_quotes->showRunLabels();
    return wasMaximized;
}

void TTillwick1::endQuoteRun(const QString &account)
{
    m_quotes->showRunTotals(account);
    QGuiApplication::restoreOverrideCursor();
    TQuoteBtn->setText(QStringLiteral("Quote"));
    TQuoteBtn->setEnabled(true);
    lockForQuotes(false);
    m_busyAction->setVisible(m_stores->history()->isLoading());
    m_stores->holdings()->write();
}

void TTillwick1::showAccountAfterQuotes(const QString &account, bool wasMaximized)
{
    TableStore &s = *m_stores->holdings();
    m_accountsPane->BuildAccountTree();
    s.setFilter(QString());
    AddHoldingLines();
    m_accountsPane->setCurrentAccount(account);
    s.setFilter(accountFilter(account));
    m_quotes->StringGrid1Click();
    // Moving to the holding cleared the notes of the run: the misses stay told.
    noteUnpriced(s);
    m_graphs->chartFollowsHistory();

    if (const QString audio = m_options->audioToPlay(); !audio.isEmpty()) {
        MediaPlayer1->setSource(QUrl::fromLocalFile(audio));
        MediaPlayer1->play();
    }
    if (isMaximized() && !wasMaximized)
        showNormal();
}
