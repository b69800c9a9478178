/*
 * Checks that a push button tied to a QAction by tieToCommand acts as one control with it. A click
 * fires the action's triggered signal, and the enabled flag goes both ways, with the button taking
 * the action's state at the moment of tying. Disabling only the button's parent widget greys the
 * button but leaves the action alone. Each test builds its own parent, button and action on the
 * stack, so no state carries over between tests.
 */
#include "gui/app/CommandButton.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A tool-bar button and the menu entry of its command must never disagree.
class TestCommandButton : public QObject
{
    Q_OBJECT

private slots:
    void clickTriggersTheCommand();
    void enablingEitherSwitchesBoth();
    void aDisabledParentLeavesTheCommandAlone();
};

void TestCommandButton::clickTriggersTheCommand()
{
    QWidget bar;
    auto *button = new QPushButton(QStringLiteral("Save"), &bar);
    QAction command(QStringLiteral("Save"));
    tieToCommand(button, &command);
    QSignalSpy triggered(&command, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
}

void TestCommandButton::enablingEitherSwitchesBoth()
{
    QWidget bar;
    auto *button = new QPushButton(QStringLiteral("Delete"), &bar);
    QAction command(QStringLiteral("Delete Stock"));
    command.setEnabled(false);
    tieToCommand(button, &command);
    QVERIFY(!button->isEnabled()); // takes the command's state when tied

    command.setEnabled(true);
    QVERIFY(button->isEnabled());
    button->setEnabled(false);
    QVERIFY(!command.isEnabled());
    QSignalSpy triggered(&command, &QAction::triggered);
    QTest::mouseClick(button, Qt::LeftButton);
    // A disabled button gets no mouse click, so the spy staying at zero shows the button is really
    // off and not just flagged off.
    QCOMPARE(triggered.count(), 0);
    button->setEnabled(true);
    QVERIFY(command.isEnabled());
}

void TestCommandButton::aDisabledParentLeavesTheCommandAlone()
{
    QWidget bar;
    auto *button = new QPushButton(QStringLiteral("Quote"), &bar);
    QAction command(QStringLiteral("Quote"));
    tieToCommand(button, &command);
    // The parent's state reaches the button only as its effective state; the action must stay
    // enabled, so only the button's own setting may flow into the command.
    bar.setEnabled(false);
    QVERIFY(!button->isEnabled());
    QVERIFY(command.isEnabled());
    bar.setEnabled(true);
    QVERIFY(button->isEnabled());
}

QTEST_MAIN(TestCommandButton)
#include "tst_commandbutton.moc"
