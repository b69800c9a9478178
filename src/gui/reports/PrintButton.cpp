#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/reports/PrntPrmt.h"

// The Print button and "Print Accounts": the report window, not modal.
void TTillwick1::TPrintBtnClick()
{
    if (!PRINT_FLG || !PrntPrmt1)
        PrntPrmt1 = new TPrntPrmt1(this);
    PrntPrmt1->show();
    PrntPrmt1->raise();
    PrntPrmt1->activateWindow();
}
