/*
 * Builds the program's windows in a fixed order and tears them down in the reverse order, with a
 * data folder lock around both. The lock is taken first; the main window comes next, and the
 * smaller windows are made with it as their first argument. Several windows get lambdas that read
 * the global Tillwick1 only when they run. DestroyWindows closes the stores while the main window
 * still exists, deletes it, nulls every global, and drops the lock last.
 */
#include "gui/app/Windows.h"

#include "core/data/DataFiles.h"
#include "gui/accounts/MergeAcc.h"
#include "gui/app/DataFolderLock.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/help/HelpWin.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/SelectDate.h"
#include "gui/quotes/Rename.h"
#include "gui/reports/PrntPrmt.h"

#include <memory>

TTillwick1 *Tillwick1 = nullptr;
TMessageWin1 *MessageWin1 = nullptr;
TPrntPrmt1 *PrntPrmt1 = nullptr;
TSelectDate1 *SelectDate1 = nullptr;
TReName1 *ReName1 = nullptr;
TMergeAcc1 *MergeAcc1 = nullptr;
THelpWin1 *HelpWin1 = nullptr;
THistArch1 *HistArch1 = nullptr;

namespace {
// Held from a successful takeOrAsk until DestroyWindows resets it, after every store has been
// closed.
std::unique_ptr<DataFolderLock> g_dataFolderLock;
} // namespace

void CreateWindows()
{
    // Before the main window reads or writes any table.
    g_dataFolderLock = std::make_unique<DataFolderLock>(dataPathsForCurrentDir().ROOTPATH);
    // On refusal the lock is dropped and every window pointer stays null, which main checks before
    // showing anything.
    if (!g_dataFolderLock->takeOrAsk(nullptr)) {
        g_dataFolderLock.reset();
        return;
    }
    Tillwick1 = new TTillwick1;
    // Each window after this one takes the main window as its first argument, so the main window
    // must be built first.
    MessageWin1 = new TMessageWin1(Tillwick1);
    PrntPrmt1 = new TPrntPrmt1(Tillwick1, Tillwick1->stores(), Tillwick1->timer());
    SelectDate1
            = new TSelectDate1(Tillwick1, *Tillwick1->stores(), [] { Tillwick1->graphs()->ChartSetup(); });
    ReName1 = Tillwick1->createNameWindow();
    MergeAcc1 = new TMergeAcc1(Tillwick1,
                               *Tillwick1->stores(),
                               Tillwick1->postWriter(),
                               Tillwick1->paths(),
                               {[] { return Tillwick1->OpenAccountsFile(); },
                                [] { return Tillwick1->recalculateShownHoldingQuietly(); },
                                [] {
                                    Tillwick1->showAccountsAfterMerge();
                                }});
    HelpWin1 = new THelpWin1(Tillwick1, Tillwick1->rootPath(), [] { return Tillwick1->helpSection(); });
    HistArch1 = new THistArch1(Tillwick1, Tillwick1->paths());
}

void DestroyWindows()
{
    // Null when CreateWindows returned early; in that case there are no stores to close.
    if (Tillwick1)
        Tillwick1->closeAllStores();
    // The small windows are children of the main window and go with it.
    delete Tillwick1;
    Tillwick1 = nullptr;
    // These pointers are cleared without a delete, so that no global still points at a window the
    // line above destroyed.
    MessageWin1 = nullptr;
    PrntPrmt1 = nullptr;
    SelectDate1 = nullptr;
    ReName1 = nullptr;
    MergeAcc1 = nullptr;
    HelpWin1 = nullptr;
    HistArch1 = nullptr;
    // Only now that every store is written may another copy use the folder.
    g_dataFolderLock.reset();
}
