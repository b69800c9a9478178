/*
 * Drives the program's windows for tests over a work folder: start() creates the windows and shows
 * the main one, and stop() closes and destroys them. m_running keeps each from running twice. The
 * free helpers write table files before a start, read them back keyed by a field, and click the
 * confirmation window's buttons from a polling timer.
 */
#include "support/AppSession.h"

#include "core/data/Layouts.h"
#include "core/data/TableStore.h"
#include "gui/app/MessageWin.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

AppSession::AppSession()
{
    start();
}

AppSession::~AppSession()
{
    stop();
}

void AppSession::start()
{
    if (m_running)
        return;
    CreateWindows();
    // CreateWindows() can leave Tillwick1 null; m_running then stays false, so a later stop() does
    // nothing.
    if (!Tillwick1)
        return; // the user chose to quit at start
    Tillwick1->show();
    QCoreApplication::processEvents();
    m_running = true;
}

void AppSession::stop()
{
    if (!m_running)
        return;
    Tillwick1->close();
    DestroyWindows();
    m_running = false;
}

void AppSession::restart()
{
    stop();
    start();
}

QString AppSession::dataPath(const QString &fileName) const
{
    return m_dir.path() + QStringLiteral("/DataFiles/") + fileName;
}

QTimer *answerConfirmation(bool ok)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Polls every 10 ms until the confirmation window is visible. Stopping before the click keeps
    // a nested event loop from firing the timer again, and the parentless timer deletes itself.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ok] {
        if (!MessageWin1 || !MessageWin1->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(ok ? MessageWin1->OKBtn : MessageWin1->CancelBtn, Qt::LeftButton);
    });
    timer->start();
    return timer;
}

QMap<QString, QVariantMap> rowsOnDiskBy(const AppSession &app, const QString &fileName, const QString &field)
{
    QMap<QString, QVariantMap> rows;
    for (const QVariantMap &row : readTable(app.dataPath(fileName), fileName))
        rows.insert(row.value(field).toString(), row);
    return rows;
}

void seedAndStart(AppSession &app, const Seed &seed)
{
    app.stop();
    const auto write = [&app](const char *file, const QList<QVariantMap> &rows) {
        if (!rows.isEmpty())
            seedTable(app.dataPath(QLatin1String(file)), QLatin1String(file), rows);
    };
    write("Accounts.cds", seed.accounts);
    write("Summary.cds", seed.holdings);
    write("Purchases.cds", seed.transactions);
    write("History.cds", seed.history);
    app.start();
}
