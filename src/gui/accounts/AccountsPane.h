#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTreeWidget;
class QWidget;
class Stores;

// The account tree with its menu and the panel that adds and edits an account. It keeps which
// account is current; the window shows that account when the tree says one was chosen.
class AccountsPane : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool()> openAccounts;           // Accounts.cds, a failure told
        std::function<bool(const QString &)> confirm; // true when the user answered "OK"
        std::function<bool()> mayChooseAccount;       // false while a run works on the holdings shown
    };
    // The panel floats over the window's controls, so it is a child of window.
    AccountsPane(Stores &stores, QWidget *window, Hooks hooks);

    QWidget *column() const { return m_column; } // the tree, for the window's splitter
    QFrame *panel() const { return Panel1; }
    QMenu *menu() const { return PopupMenu1; }
    QTreeWidget *tree() const { return TreeView1; }
    // The menu entries that tool-bar buttons share.
    QAction *addNewAction() const { return pmnuAddNew; }
    QAction *mergeAction() const { return pmnuMerge; }
    QAction *printAction() const { return pmnuPrint; }

    QString currentAccount() const { return CURRENT_ACCOUNT; }
    QString firstAccount() const { return FIRST_ACCOUNT; }
    void setCurrentAccount(const QString &account) { CURRENT_ACCOUNT = account; }

    // The account lines, read from Accounts.cds; a "New Account" line when there are none.
    void BuildAccountTree();
    // A holding line for every holding the holdings table shows; false when it shows none.
    bool AddHoldingLines();
    // A line for the holding the holdings table stands on, under the current account.
    void AddHoldingLine();
    void setHoldingLineText(const QString &account, const QString &symbol, const QString &text);
    int FindAccountLine(const QString &number) const;
    int SelectedAccountLine() const;
    // The account of a "New Account" line that was never saved: no account yet.
    bool isUnsavedAccount(const QString &number) const;
    // Chooses the line-th account line as a click would.
    void selectAccountLine(int line);
    // Chooses the account of that name, as a click would; false when there is none.
    bool selectAccountNamed(const QString &name);
    void StartNewAccount();
    void setTextColour(const QColor &colour);
    void popupMenu(const QPoint &at);

signals:
    // Every click on the tree, before it is known to be on an account line.
    void treeClicked();
    // Another account line was clicked: the account shown until now is left.
    void accountLeaving(const QString &account);
    // The current account is now the clicked line's; text is the line's.
    void accountChosen(const QString &account, const QString &text);
    // The account lines were read again: their names and, summed, their totals.
    void accountsListed(const QStringList &names, double total);
    // An account was saved from the panel.
    void accountSaved();

public slots:
    void TreeView1Click();
    void TNewBtnClick();
    void PSaveBtnClick();
    void PCloseBtnClick();
    void pmnuEditClick();
    void pmnuDeleteClick();
    void pmnuExpandClick();
    void pmnuCollapseClick();

private:
    void createTree();
    void createPanel(QWidget *window);
    void createMenu(QWidget *window);
    void makeArrowPictures();
    // A tree line for every holding the store shows; leaves the store and the current account on
    // its first row.
    void addEveryHoldingLine();

    Stores &m_stores;
    QWidget *m_window;
    Hooks m_hooks;

    QWidget *m_column = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *pmnuAddNew = nullptr;
    QAction *pmnuEdit = nullptr;
    QAction *pmnuDelete = nullptr;
    QAction *pmnuMerge = nullptr;
    QAction *pmnuPrint = nullptr;
    QAction *pmnuExpand = nullptr;
    QAction *pmnuCollapse = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *PAddBtn = nullptr;
    QPushButton *PSaveBtn = nullptr;
    QPushButton *PCloseBtn = nullptr;
    QPixmap Image1; // up arrow of a holding line
    QPixmap Image2; // down arrow

    QString CURRENT_ACCOUNT;
    QString FIRST_ACCOUNT;
    QString m_editedAccount; // the account the panel was filled from; empty for a new one
};
