// Telling the user about table files that cannot be written, at start, while working and at quit.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/WriteFailures.h"
#include "gui/app/Tillwick.h"
#include "gui/seams/MessageBox.h"

#include <QDir>
#include <QTemporaryFile>

void TTillwick1::postGridEdits()
{
    // A cell edited in a grid and left with Enter is a finished edit: keep it.
    for (TableStore *store : {m_stores->holdings(), m_stores->transactions()}) {
        if (store && store->state() == TableStore::State::Edit)
            store->post();
    }
}

QStringList TTillwick1::writeAllStores()
{
    postGridEdits();
    QStringList failures;
    for (TableStore *store : allStores()) {
        if (store->isOpen() && store->hasUnwrittenChanges() && !store->isFileProtected() && !store->write())
            failures.append(store->lastError());
    }
    failures.removeDuplicates(); // two stores on one file fail alike
    return failures;
}

void TTillwick1::tellWriteFailures()
{
    const QStringList untold = WriteFailures::instance().takeUntold();
    if (!untold.isEmpty())
        MessageBox::warning(this, tr("Tillwick"), untold.join(QStringLiteral("\n\n")));
}

void TTillwick1::checkDataFolderWritable()
{
    QTemporaryFile probe(QDir(ROOTPATH).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (probe.open())
        return;
    MessageBox::warning(this,
                        tr("Tillwick"),
                        tr("Tillwick cannot write in its data folder %1 (%2).\n\nYou can look at "
                           "your data, but nothing you change can be saved until the folder can be "
                           "written.")
                                .arg(QDir::toNativeSeparators(ROOTPATH), probe.errorString()));
}
