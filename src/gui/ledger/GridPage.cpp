/*
 * Builds a tab page whose only child is a vertical splitter holding two named grids, upper first.
 * It returns all four pointers so the caller can fill and size them, and the titles become the
 * grids' accessible names.
 */
#include "gui/ledger/GridPage.h"

#include "gui/app/WidgetHelpers.h"
#include "gui/binding/StringGrid.h"

#include <QSplitter>
#include <QVBoxLayout>

GridPage makeGridPage(const char *pageName,
                      const char *splitterName,
                      const char *upperName,
                      const QString &upperTitle,
                      const char *lowerName,
                      const QString &lowerTitle)
{
    auto *page = named(new QWidget, pageName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = named(new QSplitter(Qt::Vertical, page), splitterName);
    auto *upper = named(new StringGrid(splitter), upperName);
    upper->setAccessibleName(upperTitle);
    auto *lower = named(new StringGrid(splitter), lowerName);
    lower->setAccessibleName(lowerTitle);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    layout->addWidget(splitter);
    return {page, splitter, upper, lower};
}
