#include "gui/app/Tillwick.h"
#include "gui/help/HelpWin.h"

#include <QTabWidget>

#include <algorithm>

// The main window asks for no section of its own: the help window picks the active tab's.
void TTillwick1::THelpBtnClick()
{
    THelpWin1::showHelp();
}

int TTillwick1::helpSection() const
{
    return std::max(1, TabControl1->currentIndex() + 1);
}
