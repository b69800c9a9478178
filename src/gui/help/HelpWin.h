#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

// The help window: one section of the help text at a time, chosen by whoever asked for help.
// It lives as long as the program; closing it only hides it.
class THelpWin1 : public QDialog
{
    Q_OBJECT

public:
    // The sections other windows ask for; the main window's is that of its tab.
    enum Request { TabSection = 0, ReportsSection = 6, MergeSection = 7, NamesSection = 8 };

    // tabSection gives the section of the main window's tab; rootPath is the data folder.
    THelpWin1(QWidget *parent, const QString &rootPath, std::function<int()> tabSection);

    // What every Help button does: shows the help window without making it modal. Already
    // visible, it is only brought forward, and the request waits for its next showing.
    static void showHelp(int requested = TabSection);

    QFrame *ToolBar1 = nullptr;
    QPushButton *PreviousBtn = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *ContentBtn = nullptr;
    QTextEdit *Memo1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QStringList Memo2; // the whole help text, one entry a line

    // Fills Memo1 with section 1 to 9 and marks its contents entry, if it has one.
    void ShowSection(int section);
    // The section asked for by a window's Help button, else that of the main window's tab.
    void ChooseSection();

public slots:
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormResize();
    void FormClose();
    void PreviousBtnClick();
    void NextBtnClick();
    void ContentBtnClick();
    void Memo1DblClick();
    void ListBox1ItemClick(QListWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showEntry(int row);
    void applyMemoLook();

    QString m_rootPath;
    std::function<int()> m_tabSection;
    int m_requested = TabSection;
    qreal m_memoPointSize = 0;
    QString m_memoSheet;
};
