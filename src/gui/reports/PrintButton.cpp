#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/reports/PrntPrmt.h"

// The Print button and "Print Accounts": the report window, not modal.
void TTillwick1::TPrintBtnClick()
{
    if (!PrntPrmt1)
        PrntPrmt1 = new TPrntPrmt1(this, m_stores, Timer1);
    PrntPrmt1->show();
    PrntPrmt1->raise();
    PrntPrmt1->activateWindow();
}
