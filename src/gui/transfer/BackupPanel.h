#pragma once

#include "core/data/DataFiles.h"

#include <QObject>
#include <QString>

#include <functional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;
class Stores;
class TableStore;

// Backup and restore of the four account files through a folder of the user's choice: the group
// on the Options tab that chooses between them, and the copying.
class BackupPanel : public QObject
{
    Q_OBJECT

public:
    // What the window does for it.
    struct Hooks
    {
        // Opens a closed table as the window opens it at start, telling the user when it cannot.
        std::function<void(TableStore &)> openTable;
        // After a restore: every table read again and shown.
        std::function<void()> showTablesAgain;
        // A status text about the files that goes when the user moves on.
        std::function<void(const QString &)> noteStatus;
    };

    // parent owns the panel and is the parent of the boxes and dialogs it shows.
    BackupPanel(Stores &stores, const DataPaths &paths, Hooks hooks, QWidget *parent);

    // The group for the Options tab, for the window to lay out (it has no parent until then).
    QWidget *group() const;

    void BackupFiles();
    void RestoreFiles();
    void WriteBackupFiles();
    void ReadBackupFiles();

public slots:
    void RDBACKREST1Change();
    void RDBACKREST2Change();
    void BackRestBtnClick();

private:
    void createGroup();

    Stores &m_stores;
    const DataPaths m_paths;
    const Hooks m_hooks;
    QWidget *m_parent;

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDBACKREST1 = nullptr;
    QRadioButton *RDBACKREST2 = nullptr;
    QPushButton *BackRestBtn = nullptr;
    TableStore *ClientDataSet10 = nullptr; // scratch table of a restore
    QString WKFOLDER;
};
