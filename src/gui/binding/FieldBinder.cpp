/*
 * Keeps one edit box or drop-down list in step with one field of a TableStore's current row. Store
 * signals call refresh, which shows the field through FieldText::edit. The box's own signals call
 * commit, which reads the text back with FieldText::read and writes it with edit and setValue. The
 * flags m_showing and m_writing stop each path from setting off the other, and m_attached switches
 * both paths off. Text that was refused is remembered together with its row, so the user is told
 * once and can correct it.
 */
#include "gui/binding/FieldBinder.h"

#include "core/data/FieldText.h"
#include "core/data/TableStore.h"
#include "gui/seams/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

FieldBinder::FieldBinder(QLineEdit *edit, TableStore *store, const QString &fieldName, QObject *parent)
    : QObject(parent ? parent : edit)
    , m_edit(edit)
    , m_store(store)
    , m_fieldName(fieldName)
{
    // editingFinished fires on Enter or when the box loses the focus, so each finished edit is
    // written once.
    connect(edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    connectStore();
    refresh();
}

FieldBinder::FieldBinder(QComboBox *combo, TableStore *store, const QString &fieldName, QObject *parent)
    : QObject(parent ? parent : combo)
    , m_combo(combo)
    , m_store(store)
    , m_fieldName(fieldName)
{
    // This signal also fires when showText sets the index; commit ignores that case because
    // m_showing is raised.
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { commit(); });
    // In an editable list the typed text has no index change, so it is written when the list's
    // line edit finishes.
    if (combo->lineEdit())
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this] { commit(); });
    connectStore();
    refresh();
}

FieldBinder::~FieldBinder()
{
    disconnectStore();
}

TableStore *FieldBinder::store() const
{
    return m_store;
}

void FieldBinder::connectStore()
{
    if (!m_store)
        return;
    TableStore *s = m_store;
    // The connections are kept so that disconnectStore can drop exactly these ones and leave every
    // other connection in place.
    m_connections = {
            connect(s, &TableStore::currentChanged, this, &FieldBinder::refresh),
            connect(s, &TableStore::reset, this, &FieldBinder::refresh),
            connect(s,
                    &TableStore::rowChanged,
                    this,
                    [this](int row) {
                        // Another box writing the same row must not wipe what the user is typing here.
                        const bool typing = m_edit && m_edit->isModified();
                        // Only the current row is shown, so a change to any other row is ignored;
                        // a row the binder is writing itself is skipped as well.
                        if (m_store && row == m_store->recNo() && !typing && !m_writing)
                            refresh();
                    }),
    };
}

void FieldBinder::disconnectStore()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void FieldBinder::detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    disconnectStore();
    // Empties the box; showText raises m_showing, so this empty text is never written back.
    showText(QString());
}

void FieldBinder::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    connectStore();
    refresh();
}

QWidget *FieldBinder::box() const
{
    return m_edit ? static_cast<QWidget *>(m_edit.data()) : m_combo.data();
}

int FieldBinder::fieldPosition() const
{
    return m_store ? m_store->fieldIndex(m_fieldName) : -1;
}

QString FieldBinder::fieldText() const
{
    const int field = fieldPosition();
    // Empty text when the binder is detached, the field name is unknown, the store is closed, or
    // there is no current row (recNo below zero).
    if (!m_attached || field < 0 || !m_store->isOpen() || m_store->recNo() < 0)
        return {};
    return FieldText::edit(m_store->value(field), m_store->fields().at(field).type);
}

QString FieldBinder::boxText() const
{
    if (m_edit)
        return m_edit->text();
    return m_combo ? m_combo->currentText() : QString();
}

void FieldBinder::showText(const QString &text)
{
    // Restored when the scope ends, so commit goes back to working once the fill is done.
    const QScopedValueRollback guard(m_showing, true);
    if (m_edit) {
        if (m_edit->text() != text)
            m_edit->setText(text);
        // Marks the shown text as not typed by the user, so the rowChanged handler sees no typing
        // until a key is pressed.
        m_edit->setModified(false);
    } else if (m_combo) {
        // findText gives -1 when no item matches, and that clears the selection; an editable list
        // still shows the text.
        m_combo->setCurrentIndex(m_combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        if (m_combo->isEditable())
            m_combo->setEditText(text);
    }
}

void FieldBinder::refresh()
{
    // Refused text stays in the box while its row is current, so it can be mended.
    if (!m_refused.isNull() && boxText() == m_refused && m_store && m_store->recNo() == m_refusedRow)
        return;
    // Any other case ends the refusal: the text changed or the row moved.
    m_refused.clear();
    if (m_attached)
        showText(fieldText());
}

QString FieldBinder::shownName() const
{
    // The box's label, as the user sees it; the field's own name only for a box without one.
    QString name = box() ? box()->accessibleName().trimmed() : QString();
    // "Price:" and "Price::" both become "Price".
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.isEmpty() ? m_fieldName : name;
}

bool FieldBinder::commit()
{
    // These skips count as success, because there was nothing to write.
    if (m_showing || m_writing || !m_attached || !box())
        return true;
    TableStore *s = m_store;
    const int field = fieldPosition();
    const QString text = boxText();
    // Unchanged text writes nothing, so passing through a box does not put the store into edit.
    if (text == fieldText())
        return true;
    // Told once: leaving the box again, or a save, does not repeat the message.
    if (!m_refused.isNull() && text == m_refused)
        return false;
    // fieldPosition is -1 when there is no store, so the test stops here before s is used.
    if (field < 0 || !s->isOpen() || s->recNo() < 0) {
        // No row to write into.
        refresh();
        return false;
    }
    QVariant value;
    QString error;
    if (!FieldText::read(text, s->fields().at(field).type, shownName(), &value, &error)) {
        // What was typed stays, to be mended rather than typed again.
        m_refused = text;
        m_refusedRow = s->recNo();
        MessageBox::warning(box(), tr("Tillwick"), error);
        box()->setFocus();
        if (m_edit)
            m_edit->selectAll();
        return false;
    }
    // Only an edit begun here is cancelled on failure; an edit that was already pending elsewhere
    // is left alone.
    const bool editing = s->isEditing();
    bool written;
    QString reason;
    {
        const QScopedValueRollback guard(m_writing, true);
        // edit() is skipped when the store is already editing, and setValue runs only if edit
        // succeeded.
        written = (editing || s->edit()) && s->setValue(field, value);
        if (!written) {
            reason = s->lastError();
            if (!editing && s->state() == TableStore::State::Edit)
                s->cancel();
        }
    }
    // Shows the field as it is now stored: the written value, or the old one after a cancel.
    refresh();
    if (!written) {
        MessageBox::warning(
                box(), tr("Tillwick"), tr("%1 could not be changed. %2").arg(shownName(), reason));
        return false;
    }
    return true;
}
