#include "gui/app/CommandButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>

namespace {
// Carries a button's own enabling (not a parent's) over to its action.
class EnablingFollower : public QObject
{
public:
    EnablingFollower(QAbstractButton *button, QAction *command)
        : QObject(button)
        , m_command(command)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            const auto *button = static_cast<QWidget *>(watched);
            // Only a call on the button itself sets this; a disabled parent does not.
            m_command->setEnabled(!button->testAttribute(Qt::WA_ForceDisabled));
        }
        return false;
    }

private:
    QAction *m_command;
};
} // namespace

void tieToCommand(QAbstractButton *button, QAction *command)
{
    button->setEnabled(command->isEnabled());
    QObject::connect(button, &QAbstractButton::clicked, command, &QAction::trigger);
    QObject::connect(command, &QAction::changed, button, [button, command] {
        button->setEnabled(command->isEnabled());
    });
    new EnablingFollower(button, command);
}
