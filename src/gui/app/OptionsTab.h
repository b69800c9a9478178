#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class HuePicker;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QWidget;
class Stores;

// Where the window stands and how big it is, as the options keep it.
struct WindowPlace
{
    int left = 0;
    int top = 0;
    int height = 0;
    int width = 0;
};

// The Options tab: the style and the grid text colour, the start account, the audio file, when
// history records are made, automatic quotes; kept in the options table and read back at start.
class OptionsTab : public QObject
{
    Q_OBJECT

public:
    // What the options change outside the tab, done by the window.
    struct WindowHooks
    {
        std::function<void(const QColor &)> paintTextColor; // of the grids and the account tree
        std::function<void(bool vertical, bool horizontal)> showGridLines;
        std::function<void(const QString &name)> startAt; // chooses the account of that name
        std::function<QString()> currentAccount;
        std::function<void(const WindowPlace &)> place; // moves and sizes the window
        std::function<WindowPlace()> placeNow;
    };

    // Adds the tab to tabs; the transfer and backup groups go below the tab's own controls.
    OptionsTab(Stores &stores,
               QTabWidget *tabs,
               QWidget *transferGroup,
               QWidget *backupGroup,
               WindowHooks window);

    QWidget *page() const { return TabItem5; }

    QString stylePath() const { return STYLE_PATH; }
    void setStylePath(const QString &folder) { STYLE_PATH = folder; }
    QString styleName() const { return STYLE_NAME; }
    int styleIndex() const { return STYLE_INDEX; }
    QColor fontColor() const { return FONT_COLOR; }
    // Paints the grids and the account tree in that colour.
    void setFontColor(const QColor &color);
    bool useTimer() const { return USE_TIMER_FLG; }
    int timerInterval() const { return TIMER_INTERVAL; } // seconds between automatic quotes
    bool historyOnSave() const;
    bool historyOnQuote() const;
    bool averageCostOnQuote() const;
    QString audioToPlay() const; // when quotes are done; empty for none

    // The accounts the start account is chosen from, none of them chosen.
    void setStartAccounts(const QStringList &names);
    void setBoxWidth(int width); // of the start account and audio file boxes
    void fitBoxes();             // to the width of the tab

    void LoadOptions();
    void SaveOptions();
    bool ApplyOptions();
    void ApplyDisplayAll();
    void ApplyGridFontColor();
    void StyleFontColor();
    // Loads the chosen style; when report is set a failure is told to the user.
    bool LoadStyleFile(bool report = true);

public slots:
    void ListBox1ItemClick();
    void CheckBox1Change();
    void CheckBox2Change();
    void RDHIST1Click();
    void RDHIST2Click();
    void Edit4DblClick();
    void ColorPicker1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createOptionsTab(QWidget *transferGroup, QWidget *backupGroup);

    Stores &m_stores;
    WindowHooks m_window;

    QWidget *TabItem5 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *CMBSTRTACCNT = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLabel *Label9 = nullptr;
    QGroupBox *RDBSave = nullptr;
    QRadioButton *RDHIST1 = nullptr;
    QRadioButton *RDHIST2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CHKAUDIOPLY = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CHKAVCST = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *CMBTIME = nullptr;
    HuePicker *ColorPicker1 = nullptr;

    QString STYLE_PATH;
    QString STYLE_NAME = QStringLiteral("Air");
    int STYLE_INDEX = 0;
    QColor FONT_COLOR = QColor(255, 255, 255);
    bool m_fontColorPicked = false; // the grid text colour is the picker's, not the style's
    bool USE_TIMER_FLG = false;
    int TIMER_INTERVAL = 0;
};
