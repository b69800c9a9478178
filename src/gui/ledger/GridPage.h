#pragma once

#include <QString>

class QSplitter;
class QWidget;
class StringGrid;

// A tab's page filled by a splitter with one grid above another: the holdings above, what belongs
// to the holding chosen there below.
struct GridPage
{
    QWidget *page;
    QSplitter *splitter;
    StringGrid *upper;
    StringGrid *lower;
};

// The names are the objects' names; the titles the grids' accessible names.
GridPage makeGridPage(const char *pageName,
                      const char *splitterName,
                      const char *upperName,
                      const QString &upperTitle,
                      const char *lowerName,
                      const QString &lowerTitle);
