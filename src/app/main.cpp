#include "app/Tillwick.h"
#include "app/Windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwick"));
    CreateWindows();
    if (!Tillwick1)
        return 0; // another copy has the data folder, and the user chose to leave it
    Tillwick1->show();
    const int code = app.exec();
    DestroyWindows();
    return code;
}
