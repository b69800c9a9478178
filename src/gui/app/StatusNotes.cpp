// Status texts that belong to one moment or one holding, and their going when the user moves on.
#include "core/data/TableStore.h"
#include "gui/app/Tillwick.h"

#include <QLabel>

namespace {
QString holdingOf(const QString &account, const QString &symbol)
{
    return account + QLatin1Char('\n') + symbol;
}

QString holdingOf(const TableStore &store)
{
    return holdingOf(store.value(QStringLiteral("AccountNo")).toString(),
                     store.value(QStringLiteral("Symbol")).toString());
}
} // namespace

void TTillwick1::noteStatus(QLabel *label, const QString &text, const TableStore &store)
{
    noteStatus(label,
               text,
               store.value(QStringLiteral("AccountNo")).toString(),
               store.value(QStringLiteral("Symbol")).toString());
}

void TTillwick1::noteStatus(QLabel *label, const QString &text, const QString &account, const QString &symbol)
{
    label->setText(text);
    label->show();
    // A label holds one note at a time, so a long batch or a day of timed quotes keeps only the last.
    m_statusNotes.removeIf([label](const StatusNote &note) { return note.label == label; });
    m_statusNotes.append({label, text, holdingOf(account, symbol)});
}

void TTillwick1::clearStatusNotes(const QString &keptHolding)
{
    QList<StatusNote> kept;
    for (const StatusNote &note : std::as_const(m_statusNotes)) {
        // A note that other texts have replaced since is simply forgotten.
        if (note.label->text() != note.text)
            continue;
        if (!keptHolding.isNull() && note.holding == keptHolding)
            kept.append(note);
        else
            note.label->clear();
    }
    m_statusNotes = kept;
}

void TTillwick1::statusFollowsHolding(const TableStore &store)
{
    if (!m_statusNotes.isEmpty())
        clearStatusNotes(holdingOf(store));
}
