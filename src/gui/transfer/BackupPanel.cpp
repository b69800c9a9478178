/*
 * Builds the backup-or-restore group box and performs both operations between the data folder and
 * a folder the user picks. The radio buttons only relabel the single button; its click runs a
 * backup or a restore, depending on which radio is checked. Each operation first opens a file
 * dialog, keeps the folder of the chosen name in WKFOLDER, then goes through the four tables in
 * kFiles order. A backup writes each store out, and a restore checks each backup file in the
 * scratch store ClientDataSet10 before writing it over the data file. Hooks open tables, refresh
 * the window and post status, and failures are gathered and reported together in one warning.
 */
#include "gui/transfer/BackupPanel.h"

#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/Options.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/seams/FileDialog.h"
#include "gui/seams/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {
// name is the file's name both in the data folder and in the backup folder; prompt is the backup's
// replace question.
struct AccountFile
{
    QLatin1String name;
    const char *prompt;
};

// WriteBackupFiles pairs entry i with the i-th store (holdings, transactions, history, accounts),
// so this order and that array must change together.
const AccountFile kFiles[] = {
        {TableFileName::Summary, "Summary File Already Exists. Do you want to Replace the File ?"},
        {TableFileName::Purchases, "Purchases File Already Exists. Do you want to Replace the File ?"},
        {TableFileName::History, "History File Already Exists. Do you want to Replace the File ?"},
        {TableFileName::Accounts, "Accounts File Already Exists. Do you want to Replace the File ?"},
};

// The folder of a name chosen in a file dialog: everything before its last separator.
QString folderOf(const QString &chosen, QChar separator)
{
    const int p = LastCharPos(chosen, separator);
    // When LastCharPos gives zero or less, the chosen name is used whole as the folder.
    return p > 0 ? chosen.left(p - 1) : chosen;
}

// A path in the chosen folder. The data folder's own paths end in a separator; a chosen folder
// does not, so one is always put between.
QString inFolder(const QString &folder, const QString &name)
{
    // For example "C:/Backup" and Summary's name give "C:/Backup/" plus the name, while a folder
    // already ending in "/" gets the name directly.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool replaceAnswered(QWidget *parent, const QString &question)
{
    // Any answer other than No counts as consent to replace.
    return MessageBox::warning(parent, QObject::tr("Tillwick"), question, QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}
} // namespace

BackupPanel::BackupPanel(Stores &stores, const DataPaths &paths, Hooks hooks, QWidget *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_paths(paths)
    , m_hooks(std::move(hooks))
    , m_parent(parent)
{
    // Scratch store owned by the panel; ReadBackupFiles loads and checks each backup file in it,
    // so no live store holds a file that has not been checked.
    ClientDataSet10 = new TableStore(this);
    ClientDataSet10->setObjectName(QStringLiteral("ClientDataSet10"));
    // Must come before the connects below, which use the widgets createGroup makes.
    createGroup();
    connect(RDBACKREST1, &QRadioButton::toggled, this, &BackupPanel::RDBACKREST1Change);
    connect(RDBACKREST2, &QRadioButton::toggled, this, &BackupPanel::RDBACKREST2Change);
    connect(BackRestBtn, &QPushButton::clicked, this, &BackupPanel::BackRestBtnClick);
}

void BackupPanel::createGroup()
{
    // No parent until the window lays it out: it then takes its place in the tab order there.
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Backup or Restore All Files ")), "GroupBox1");
    auto *backupLayout = new QHBoxLayout(GroupBox1);
    RDBACKREST1
            = named(new QRadioButton(QStringLiteral("Backup All Tillwick Files"), GroupBox1), "RDBACKREST1");
    RDBACKREST1->setChecked(true);
    RDBACKREST2
            = named(new QRadioButton(QStringLiteral("Restore All Tillwick Files"), GroupBox1), "RDBACKREST2");
    BackRestBtn = named(new QPushButton(QStringLiteral("BackUp"), GroupBox1), "BackRestBtn");
    backupLayout->addWidget(RDBACKREST1);
    backupLayout->addWidget(RDBACKREST2);
    backupLayout->addWidget(BackRestBtn);
}

// The window places this box; until then it has no parent.
QWidget *BackupPanel::group() const
{
    return GroupBox1;
}

void BackupPanel::RDBACKREST1Change()
{
    // toggled fires for the radio turning off as well as on; the isChecked test keeps only the one
    // turning on.
    if (RDBACKREST1->isChecked())
        BackRestBtn->setText(QStringLiteral("Backup"));
}

void BackupPanel::RDBACKREST2Change()
{
    if (RDBACKREST2->isChecked())
        BackRestBtn->setText(QStringLiteral("Restore"));
}

void BackupPanel::BackRestBtnClick()
{
    // The radios share a parent and are exclusive, so at most one of the two operations runs.
    if (RDBACKREST1->isChecked())
        BackupFiles();
    if (RDBACKREST2->isChecked())
        RestoreFiles();
}

void BackupPanel::BackupFiles()
{
    const QString chosen
            = FileDialog::getSaveFileName(m_parent, tr("Backup Folder"), QStringLiteral("Backup.d"));
    // An empty name is Cancel: nothing changes, WKFOLDER included.
    if (chosen.isEmpty())
        return;
    // Only the folder of the chosen name is used; WriteBackupFiles reads it from WKFOLDER.
    WKFOLDER = folderOf(chosen, m_paths.FILE_DELIM2);
    WriteBackupFiles();
}

void BackupPanel::WriteBackupFiles()
{
    TableStore *stores[]
            = {m_stores.holdings(), m_stores.transactions(), m_stores.history(), m_stores.accounts()};
    QStringList failures;
    for (int i = 0; i < 4; ++i) {
        const QString target = inFolder(WKFOLDER, kFiles[i].name);
        TableStore &store = *stores[i];
        // The hook opens a closed store so its rows are present before it is written out.
        if (!store.isOpen())
            m_hooks.openTable(store);
        // A table whose file could not be read holds none of its rows: copying it would put an
        // empty table in place of what may be the only good copy left.
        if (store.isFileProtected()) {
            failures << tr("%1 could not be read, so it was not copied.")
                                .arg(QDir::toNativeSeparators(store.fileName()));
            continue;
        }
        // Declining to replace skips this file without adding a failure, so "Files Copied." can
        // still follow.
        if (QFileInfo::exists(target)
            && !replaceAnswered(m_parent,
                                QStringLiteral("File: ")
                                        + inFolder(WKFOLDER, QString::fromLatin1(kFiles[i].prompt))))
            continue;
        // A failed write is collected and the loop goes on to the next table.
        if (!store.writeTo(target))
            failures << store.lastError();
    }
    // A backup that could not be written is no backup: say what failed instead.
    if (!failures.isEmpty()) {
        MessageBox::warning(
                m_parent, tr("Tillwick"), tr("The backup is not complete.\n\n%1").arg(failures.join(u'\n')));
        return;
    }
    // Reached only when no table failed, whether each was written or skipped.
    m_hooks.noteStatus(QStringLiteral(" Files Copied."));
}

void BackupPanel::RestoreFiles()
{
    // Any file in the backup folder serves; only its folder is kept.
    const QString chosen = FileDialog::getOpenFileName(m_parent,
                                                       tr("Restore Folder"),
                                                       QStringLiteral("Restore.d"),
                                                       dialogFilter(QStringLiteral("CDS Files|*.CDS")));
    if (chosen.isEmpty())
        return;
    WKFOLDER = folderOf(chosen, m_paths.FILE_DELIM2);
    ReadBackupFiles();
}

void BackupPanel::ReadBackupFiles()
{
    QStringList failures;
    for (const AccountFile &file : kFiles) {
        const QString source = inFolder(WKFOLDER, file.name);
        // A table missing from the backup folder is skipped silently, and its data file stays as
        // it is.
        if (!QFileInfo::exists(source))
            continue;
        const QString target = m_paths.tablePath(file.name);
        if (QFileInfo::exists(target)
            && !replaceAnswered(
                    m_parent,
                    QStringLiteral("File: ") + target
                            + QStringLiteral(" AlreadyExists. Do you want to Replace the File ?")))
            continue;
        // The live stores on this file are closed before it can be overwritten; the Summary file
        // has two, the holdings and their view.
        if (file.name == TableFileName::Summary) {
            m_stores.holdings()->close();
            m_stores.holdingsView()->close();
        } else if (file.name == TableFileName::Purchases) {
            m_stores.transactions()->close();
        } else if (file.name == TableFileName::History) {
            m_stores.history()->close();
        } else {
            m_stores.accounts()->close();
        }
        // Emptied before each load so the check never sees the previous file's fields.
        ClientDataSet10->close();
        // A backup file that cannot be read, or is another table, must not replace good data.
        const QList<QString> expected = [&] {
            QList<QString> names;
            // Expected names come from the layout in order, and QList comparison is ordered, so
            // the right fields in another order still fail the check.
            for (const FieldDef &field : fieldsOfFile(QString(file.name)))
                names << field.name;
            return names;
        }();
        // A load failure adds its error, and the data file is left untouched.
        if (ClientDataSet10->loadFrom(source)) {
            QList<QString> names;
            for (const FieldDef &field : ClientDataSet10->fields())
                names << field.name;
            if (names != expected)
                failures << tr("%1 is not a %2 table.").arg(QDir::toNativeSeparators(source), file.name);
            else if (!ClientDataSet10->writeTo(target))
                failures << ClientDataSet10->lastError();
        } else {
            failures << ClientDataSet10->lastError();
        }
        // Closed after each file so the scratch store holds nothing between files or after the
        // loop.
        ClientDataSet10->close();
    }
    // Runs even when some files failed, since stores closed above must be shown again on whatever
    // file is now in place.
    m_hooks.showTablesAgain();
    if (!failures.isEmpty()) {
        MessageBox::warning(
                m_parent, tr("Tillwick"), tr("Not every file was restored.\n\n%1").arg(failures.join(u'\n')));
        return;
    }
    // Shown only when every backup file found was restored or its replacement was declined.
    m_hooks.noteStatus(QStringLiteral(" Files Restored."));
}
