/*
 * A table view over a TableModel whose current cell and the store's cursor follow each other in
 * both directions. When the store moves, the model's currentRowChanged reaches followStore, which
 * picks a column and sets the current index with m_syncing raised. Because of that flag,
 * currentChanged does not send the move back. When the user moves, currentChanged calls
 * moveStoreTo, which posts any pending edit and then moves the store. An edit is tracked from
 * edit() through commitData to closeEditor, so editingDone is sent only for text that was taken. A
 * refusal from the model is held until the editor has closed.
 */
#include "gui/binding/StringGrid.h"

#include "core/data/TableStore.h"
#include "gui/binding/TableModel.h"
#include "gui/seams/MessageBox.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {
// Row height in pixels; rows cannot be resized, because the vertical header is fixed.
constexpr int kRowHeight = 26;

// The view draws its grid as both kinds of lines or none; this draws one kind alone.
class GridLineDelegate : public QStyledItemDelegate
{
public:
    explicit GridLineDelegate(StringGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const bool vertical = m_grid->hasVerticalLines();
        const bool horizontal = m_grid->hasHorizontalLines();
        // When both kinds of line are on, the view's own grid draws them; when neither is on,
        // nothing is drawn.
        if (m_grid->showGrid() || (!vertical && !horizontal))
            return;
        // The style returns the colour as an int that holds a QRgb.
        const int hint = m_grid->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_grid);
        painter->save();
        painter->setPen(QColor::fromRgba(QRgb(hint)));
        if (vertical)
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        if (horizontal)
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    StringGrid *m_grid;
};
} // namespace

StringGrid::StringGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new TableModel(this))
{
    setModel(m_model);
    setItemDelegate(new GridLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);

    QHeaderView *rows = verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);
    rows->hide();
    QHeaderView *columns = horizontalHeader();
    // Moved columns make the visual order differ from the logical order, which is the field
    // position; followStore walks the visual order for that reason.
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    updateEditTriggers();

    connect(m_model, &TableModel::currentRowChanged, this, &StringGrid::followStore);
    connect(m_model, &TableModel::editRefused, this, &StringGrid::onEditRefused);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // The column passed on is the logical index, the field position, whatever position the
        // column has been dragged to.
        emit cellClicked(index.column());
    });
}

StringGrid::~StringGrid() = default;

void StringGrid::setStore(TableStore *store, const QString &formatStoreName)
{
    m_model->setStore(store, formatStoreName);
}

TableStore *StringGrid::store() const
{
    return m_model->store();
}

void StringGrid::detach()
{
    m_model->detach();
}

void StringGrid::attach()
{
    m_model->attach();
}

bool StringGrid::isAttached() const
{
    return m_model->isAttached();
}

int StringGrid::columnCount() const
{
    return m_model->columnCount();
}

int StringGrid::rowCount() const
{
    return m_model->rowCount();
}

QString StringGrid::shownText(int row, int column) const
{
    // Read through the model's DisplayRole, so the field's display format applies.
    return model()->index(row, column).data(Qt::DisplayRole).toString();
}

void StringGrid::setHeaderText(int column, const QString &text)
{
    m_model->setHeaderText(column, text);
}

void StringGrid::setPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}

void StringGrid::setColumnMenu(int column, QMenu *menu)
{
    // A null menu removes the column's own menu, and the grid's menu applies there again.
    if (menu)
        m_columnMenus.insert(column, menu);
    else
        m_columnMenus.remove(column);
}

QMenu *StringGrid::popupMenu() const
{
    return m_popupMenu;
}

QMenu *StringGrid::menuForColumn(int column) const
{
    // A deleted menu reads as null here, so the grid's menu is used instead.
    if (QMenu *own = m_columnMenus.value(column))
        return own;
    return m_popupMenu;
}

void StringGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    updateEditTriggers();
}

bool StringGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void StringGrid::updateEditTriggers()
{
    // A read-only grid opens no editor; otherwise a double click, the edit key or any typed key
    // starts one.
    setEditTriggers(isReadOnly() ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed);
}

void StringGrid::setRowSelection(bool rows)
{
    setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool StringGrid::hasRowSelection() const
{
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void StringGrid::setTextColor(const QColor &color)
{
    m_model->setTextColor(color);
}

QColor StringGrid::textColor() const
{
    return m_model->textColor();
}

void StringGrid::setGridLines(bool vertical, bool horizontal)
{
    m_verticalLines = vertical;
    m_horizontalLines = horizontal;
    // The view's grid is turned on only when both kinds of line are wanted; the delegate draws a
    // single kind.
    setShowGrid(vertical && horizontal);
    viewport()->update();
}

// The store's cursor moved (or the model caught up with the store): put the current cell there.
void StringGrid::followStore(int row)
{
    // A row below zero (no store, a detached model) or a row beyond the model leaves the current
    // cell where it is.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = currentIndex();
    // Already on that row in a visible column: nothing to do.
    if (current.isValid() && current.row() == row && !isColumnHidden(current.column()))
        return;
    // The column the user was in is kept; m_currentColumn carries it over a reset that clears the
    // current index.
    int column = current.isValid() ? current.column() : m_currentColumn;
    if (column >= m_model->columnCount() || isColumnHidden(column))
        column = -1;
    // Falls back to the first visible column in screen order. If the screen shows logical columns
    // 2, 0, 1 and column 2 is hidden, column 0 is picked.
    for (int visual = 0; column < 0 && visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical))
            column = logical;
    }
    if (column < 0)
        return;
    // What is typed into a row the store has left cannot be written any more.
    if (state() == QAbstractItemView::EditingState && m_editIndex.isValid() && m_editIndex.row() != row) {
        // The base closeEditor is called directly, so the override's bookkeeping is cleared by
        // hand here and no editingDone or message follows.
        if (QWidget *editor = indexWidget(m_editIndex)) {
            m_editIndex = QPersistentModelIndex();
            m_refusal.clear();
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
    }
    // Stops currentChanged from moving the store back while the view is set to the store's row.
    const QScopedValueRollback guard(m_syncing, true);
    const QModelIndex target = m_model->index(row, column);
    // With row selection the whole row is selected; otherwise only the cell is.
    selectionModel()->setCurrentIndex(
            target,
            QItemSelectionModel::ClearAndSelect
                    | (hasRowSelection() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    scrollTo(target);
}

void StringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_currentColumn = current.column();
    // The column is recorded even during a sync. The store is not moved when the change came from
    // the store itself or from the model catching up with it.
    if (m_syncing || m_model->isFollowingStore() || !current.isValid())
        return;
    moveStoreTo(current);
    emit selectionChanged();
}

void StringGrid::moveStoreTo(const QModelIndex &current)
{
    TableStore *s = store();
    if (!s || !isAttached() || current.row() == s->recNo())
        return;
    const int clickedRow = current.row();
    // A persistent index follows its row if posting re-sorts or removes rows.
    const QPersistentModelIndex target(current);
    {
        const QScopedValueRollback guard(m_syncing, true);
        // Leaving an edited row posts it, which may move rows; the target follows its row.
        if (s->isEditing())
            s->post();
        if (target.isValid())
            s->setRecNo(target.row());
    }
    // Set when the clicked row moved or vanished. For example, a click on row 5 after posting row
    // 2 sorts it below leaves the clicked content at row 4, so 4 differs from 5.
    m_reselect = !target.isValid() || target.row() != clickedRow;
    // Puts the current cell on the row the store actually stands on.
    followStore(s->recNo());
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the base handler, which may reach moveStoreTo and set the flag again.
    m_reselect = false;
    QTableView::mousePressEvent(event);
    // A press selects by position, which no longer holds the row if posting moved rows.
    if (m_reselect) {
        m_reselect = false;
        const QScopedValueRollback guard(m_syncing, true);
        // Selects the current cell again instead of the position under the mouse that the base
        // press selected.
        selectionModel()->select(
                currentIndex(),
                QItemSelectionModel::ClearAndSelect
                        | (hasRowSelection() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    }
}

bool StringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A call made while an editor is already open does not reset the open edit's bookkeeping.
    const bool wasEditing = state() == QAbstractItemView::EditingState;
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && !wasEditing) {
        m_editIndex = index;
        m_committed = false;
        m_refusal.clear();
    }
    return editing;
}

void StringGrid::commitData(QWidget *editor)
{
    // Cleared first, so a refusal raised by this commit's setData is the one closeEditor sees.
    m_refusal.clear();
    QTableView::commitData(editor);
    // Set even when setData refused; closeEditor also checks m_refusal before sending editingDone.
    m_committed = true;
}

void StringGrid::onEditRefused(const QString &message)
{
    // A box shown while the editor is open would take its focus and commit it again.
    if (state() == QAbstractItemView::EditingState)
        m_refusal = message;
    else
        MessageBox::warning(this, tr("Tillwick"), message);
}

void StringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The three values are taken and reset at once, so the next edit starts clean whichever branch
    // follows.
    const QPersistentModelIndex edited = std::exchange(m_editIndex, QPersistentModelIndex());
    const bool committed = std::exchange(m_committed, false);
    const QString refusal = std::exchange(m_refusal, QString());
    // Sent before moving on, while the store still stands on the edited row.
    if (committed && refusal.isEmpty() && edited.isValid())
        emit editingDone(edited.column(), edited.row());
    // The editor may already be closed, for example by followStore, so the base is called only
    // while editing.
    if (state() == QAbstractItemView::EditingState)
        QTableView::closeEditor(editor, refusal.isEmpty() ? hint : QAbstractItemDelegate::NoHint);
    // Shown only after the editor has closed, so the box cannot take the focus from the editor and
    // commit again.
    if (!refusal.isEmpty())
        MessageBox::warning(this, tr("Tillwick"), refusal);
}

void StringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    // A menu opened from the keyboard uses the current cell, not the mouse position.
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    QMenu *menu = index.isValid() ? menuForColumn(index.column()) : m_popupMenu.data();
    if (!menu) {
        // Ignored so that a parent widget may handle the event.
        event->ignore();
        return;
    }
    // From the keyboard the menu opens at the centre of the cell; otherwise at the event's
    // position.
    const QPoint at = byMouse || !index.isValid() ? event->globalPos()
                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
    event->accept();
}
