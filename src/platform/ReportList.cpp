/*
 * Turns a QTreeWidget into a flat report list with 1-based columns, rows, sub-items and keys, and
 * raises AppError for bad indexes, duplicate keys or a first column that does not read from the
 * left. ReportList counts its headers in columnCount_ and keeps their alignments beside that
 * count. The tree's own column count stays at least 1. Rows take every alignment when added and
 * again when a header's alignment changes. Sorting compares one 0-based column's text,
 * case-insensitive: resort() reorders through ReportListItem::operator<, and addItem inserts in
 * place by binary search. Ticks live in the check state while check boxes are on, else in
 * Qt::UserRole. Press and release handlers pair up to raise Click and ItemClick.
 */
#include "platform/ReportList.h"

#include "platform/AppError.h"
#include "platform/Keys.h"
#include "platform/Twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Every list error leaves as an AppError under the program's title; this never returns.
[[noreturn]] void raiseListError(qint32 number, const QString& description)
{
    throw AppError(number, programTitle(), description);
}

// Draws the list's look that QTreeView lacks: the highlight on the first
// column only unless the whole row is selected, no highlight while the list
// has no focus when the selection is hidden, and cell lines.
class ReportListDelegate : public QStyledItemDelegate
{
public:
    explicit ReportListDelegate(ReportList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Cell lines are drawn over the normal painting, on each cell's right and bottom edge in
        // the palette's Mid colour, so neighbouring cells share one line.
        if (!list_->gridLines())
            return;
        painter->save();
        painter->setPen(list_->palette().color(QPalette::Mid));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A hidden selection shows only while the list has focus, and the focus handlers repaint
        // so this is read again. Without full-row select, cells past column 0 paint unselected,
        // leaving the highlight on the row's own text.
        const bool hidden = list_->hideSelection() && !list_->hasFocus();
        if (hidden || (!list_->fullRowSelect() && index.column() > 0))
            option->state &= ~QStyle::State_Selected;
    }

private:
    ReportList* list_;
};

// Every value other than right or centre, left included, reads from the left; all are vertically
// centred.
Qt::Alignment toQtAlignment(ReportList::ColumnAlignment alignment)
{
    switch (alignment) {
    case ReportList::lvwColumnRight: return Qt::AlignRight | Qt::AlignVCenter;
    case ReportList::lvwColumnCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// ---- rows

ReportList* ReportListItem::list() const
{
    return static_cast<ReportList*>(treeWidget());
}

int ReportListItem::index() const
{
    const QTreeWidget* tree = treeWidget();
    // Gives the row's 1-based position, so the first row gives 1. A row in no tree gives 0.
    return tree ? tree->indexOfTopLevelItem(const_cast<ReportListItem*>(this)) + 1 : 0;
}

void ReportListItem::checkSubItem(int i) const
{
    const ReportList* owner = list();
    // Sub-item i is tree column i, because column 0 holds the row's own text. With 3 headers, only
    // 1 and 2 pass. A row in no list always raises.
    if (!owner || i < 1 || i >= owner->columnHeaderCount())
        raiseListError(ReportListError::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
}

QString ReportListItem::subItems(int i) const
{
    checkSubItem(i);
    return text(i);
}

void ReportListItem::setSubItems(int i, const QString& text)
{
    checkSubItem(i);
    setText(i, text);
}

QColor ReportListItem::foreColor() const
{
    const QVariant value = data(0, Qt::ForegroundRole);
    // An explicit colour on column 0 wins; otherwise the list's text colour is used, or black for
    // a row in no list.
    if (value.isValid())
        return value.value<QBrush>().color();
    const QTreeWidget* tree = treeWidget();
    return tree ? tree->palette().color(QPalette::Text) : QColor(Qt::black);
}

void ReportListItem::setForeColor(const QColor& color)
{
    setForeground(0, color);
}

bool ReportListItem::bold() const
{
    return font(0).bold();
}

void ReportListItem::setBold(bool bold)
{
    QFont f = font(0);
    f.setBold(bold);
    setFont(0, f);
}

bool ReportListItem::checked() const
{
    // A check state, when present, decides; only a row without one falls back to the tick kept in
    // Qt::UserRole.
    return data(0, Qt::CheckStateRole).toInt() == Qt::Checked
        || (!data(0, Qt::CheckStateRole).isValid() && data(0, Qt::UserRole).toBool());
}

void ReportListItem::setChecked(bool checked)
{
    // Without check boxes the tick is kept aside and shows once they are on.
    const ReportList* owner = list();
    if (owner && owner->checkboxes())
        setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    else
        setData(0, Qt::UserRole, checked);
}

void ReportListItem::ensureVisible()
{
    if (QTreeWidget* tree = treeWidget())
        tree->scrollToItem(this);
}

bool ReportListItem::operator<(const QTreeWidgetItem& other) const
{
    const ReportList* owner = list();
    const int column = owner ? owner->sortKey() : 0;
    // Used by sortItems in resort(), with column 0 for a row in no list; Qt reverses the result
    // for descending order.
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}

// ---- the list

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent)
{
    // One unnamed placeholder column stands until the first header arrives.
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setItemDelegate(new ReportListDelegate(this));
    headerItem()->setText(0, QString());

    QHeaderView* h = header();
    h->setMinimumSectionSize(0);
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    // Qt's sections are 0-based; ColumnClick reports them 1-based, so the first column gives 1.
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) { emit ColumnClick(logical + 1); });
}

void ReportList::checkColumn(int column) const
{
    // Checks against the headers actually added, not the tree's column count: with no headers,
    // every column raises.
    if (column < 1 || column > columnCount_)
        raiseListError(ReportListError::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
}

Qt::Alignment ReportList::cellAlignment(int column) const
{
    // Takes a 0-based column; past the stored alignments, as for the placeholder column, it falls
    // back to left.
    const std::size_t c = static_cast<std::size_t>(column);
    return toQtAlignment(c < alignments_.size() ? alignments_[c] : lvwColumnLeft);
}

void ReportList::applyAlignment(ReportListItem* item) const
{
    for (int c = 0; c < columnCount_; ++c)
        item->setTextAlignment(c, cellAlignment(c));
}

int ReportList::addColumnHeader(const QString& text, int widthTwips, ColumnAlignment alignment)
{
    // The first header takes over placeholder column 0, and that column must read from the left.
    if (columnCount_ == 0 && alignment != lvwColumnLeft)
        raiseListError(ReportListError::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    // column is 0-based; the return is the new header count, which is also the new column's
    // 1-based number, so the first header returns 1.
    const int column = columnCount_++;
    alignments_.push_back(alignment);
    setColumnCount(columnCount_);
    headerItem()->setText(column, text);
    headerItem()->setTextAlignment(column, cellAlignment(column));
    setColumnWidth(column, twipsToPixels(std::max(0, widthTwips)));
    // Existing rows get the new column's alignment here; later rows get it through applyAlignment.
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setTextAlignment(column, cellAlignment(column));
    return columnCount_;
}

void ReportList::clearColumnHeaders()
{
    // Back to the single placeholder column; the rows stay.
    columnCount_ = 0;
    alignments_.clear();
    setColumnCount(1);
    headerItem()->setText(0, QString());
}

QString ReportList::columnHeaderText(int column) const
{
    checkColumn(column);
    return headerItem()->text(column - 1);
}

void ReportList::setColumnHeaderText(int column, const QString& text)
{
    checkColumn(column);
    headerItem()->setText(column - 1, text);
}

int ReportList::columnHeaderWidth(int column) const
{
    checkColumn(column);
    return pixelsToTwips(columnWidth(column - 1));
}

void ReportList::setColumnHeaderWidth(int column, int widthTwips)
{
    checkColumn(column);
    setColumnWidth(column - 1, twipsToPixels(std::max(0, widthTwips)));
}

ReportList::ColumnAlignment ReportList::columnHeaderAlignment(int column) const
{
    checkColumn(column);
    return alignments_[static_cast<std::size_t>(column - 1)];
}

void ReportList::setColumnHeaderAlignment(int column, ColumnAlignment alignment)
{
    checkColumn(column);
    // The first column holds the rows' own text and always reads from the left.
    if (column == 1 && alignment != lvwColumnLeft)
        raiseListError(ReportListError::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    // The stored alignment, the header and every existing row change together, so old and new rows
    // agree.
    alignments_[static_cast<std::size_t>(column - 1)] = alignment;
    headerItem()->setTextAlignment(column - 1, cellAlignment(column - 1));
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setTextAlignment(column - 1, cellAlignment(column - 1));
}

ReportListItem* ReportList::addItem(const QString& text, const QString& key)
{
    // Empty keys may repeat; a non-empty key must be unique, found by a linear scan.
    if (!key.isEmpty() && item(key))
        raiseListError(ReportListError::KeyNotUnique, QStringLiteral("Key is not unique in collection"));

    auto* row = new ReportListItem(key);
    // Rows are user-checkable from the start, but a box shows only once a check state is set,
    // which happens here only while check boxes are on.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    row->setText(0, text);
    applyAlignment(row);
    if (checkboxes_)
        row->setCheckState(0, Qt::Unchecked);

    int position = topLevelItemCount();
    // Applies only while sorting is on and the key names an existing tree column; otherwise the
    // row goes last. Ascending, inserting "B" among a, b, b, c tries mid 2 ("b", equal, go right),
    // then mid 3 ("c", before), giving position 3.
    if (sorted_ && sortKey_ < columnCount()) {
        // After the equal rows, so rows of one text keep the order they came in.
        int low = 0;
        int high = position;
        while (low < high) {
            const int mid = (low + high) / 2;
            const QTreeWidgetItem* other = topLevelItem(mid);
            const int order = row->text(sortKey_).compare(other->text(sortKey_), Qt::CaseInsensitive);
            const bool before = sortOrder_ == lvwAscending ? order < 0 : order > 0;
            if (before)
                high = mid;
            else
                low = mid + 1;
        }
        position = low;
    }
    insertTopLevelItem(position, row);

    // The first row of an empty list becomes current and selected.
    if (topLevelItemCount() == 1)
        setSelectedItem(row);
    return row;
}

ReportListItem* ReportList::item(int index) const
{
    if (index < 1 || index > topLevelItemCount())
        raiseListError(ReportListError::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return static_cast<ReportListItem*>(topLevelItem(index - 1));
}

ReportListItem* ReportList::item(const QString& key) const
{
    // An empty key matches nothing, though rows may carry one; the first row holding the key wins.
    if (key.isEmpty())
        return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* row = static_cast<ReportListItem*>(topLevelItem(i));
        if (row->key() == key)
            return row;
    }
    return nullptr;
}

void ReportList::clearItems()
{
    // A release after the rows are gone must not raise Click or ItemClick for the earlier press.
    pressed_ = false;
    clear();
}

ReportListItem* ReportList::selectedItem() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : static_cast<ReportListItem*>(rows.front());
}

void ReportList::setSelectedItem(ReportListItem* row)
{
    if (!row) {
        selectionModel()->clear();
        return;
    }
    setCurrentItem(row);
    row->setSelected(true);
}

int ReportList::selectedIndex() const
{
    const ReportListItem* row = selectedItem();
    return row ? row->index() : 0;
}

void ReportList::setSelectedIndex(int index)
{
    // 0 means no selection; any other index goes through item(), which raises when out of range.
    if (index == 0) {
        setSelectedItem(nullptr);
        return;
    }
    setSelectedItem(item(index));
}

void ReportList::resort()
{
    // A sort key past the tree's columns leaves the rows as they are.
    if (sorted_ && sortKey_ < columnCount())
        sortItems(sortKey_, sortOrder_ == lvwAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ReportList::setSorted(bool sorted)
{
    sorted_ = sorted;
    resort();
}

void ReportList::setSortKey(int key)
{
    // Negative keys become column 0; the key is 0-based, unlike header numbers.
    sortKey_ = std::max(0, key);
    resort();
}

void ReportList::setSortOrder(SortOrderKind order)
{
    sortOrder_ = order;
    resort();
}

void ReportList::setFullRowSelect(bool on)
{
    fullRowSelect_ = on;
    // The delegate reads these flags while painting, so a repaint shows the change.
    viewport()->update();
}

void ReportList::setGridLines(bool on)
{
    gridLines_ = on;
    viewport()->update();
}

void ReportList::setHideSelection(bool on)
{
    hideSelection_ = on;
    viewport()->update();
}

void ReportList::setCheckboxes(bool on)
{
    if (checkboxes_ == on)
        return;
    // Each tick is read before either role is cleared, so it survives the switch; clearing the
    // check state removes the box.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* row = static_cast<ReportListItem*>(topLevelItem(i));
        const bool tick = row->checked();
        if (on) {
            row->setData(0, Qt::UserRole, QVariant());
            row->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
        } else {
            row->setData(0, Qt::CheckStateRole, QVariant());
            row->setData(0, Qt::UserRole, tick);
        }
    }
    checkboxes_ = on;
}

void ReportList::keyPressEvent(QKeyEvent* event)
{
    int keyCode = toVbKeyCode(event);
    // Keys that toVbKeyCode maps to 0 go to the tree without a KeyDown.
    if (keyCode != 0) {
        emit KeyDown(keyCode, toVbShift(event->modifiers()));
        if (keyCode == 0) {
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void ReportList::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a click. The row's column-0 index is kept, so a release on another
    // cell of the same row still counts.
    pressed_ = event->button() == Qt::LeftButton;
    const QModelIndex at = indexAt(event->position().toPoint());
    pressedIndex_ = at.isValid() ? at.siblingAtColumn(0) : QModelIndex();
    QTreeWidget::mousePressEvent(event);
}

void ReportList::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    const QModelIndex at = indexAt(event->position().toPoint());
    // ItemClick needs press and release on the same row; Click follows any armed left release,
    // even off the rows.
    if (at.isValid() && pressedIndex_.isValid() && at.siblingAtColumn(0) == pressedIndex_) {
        if (auto* row = static_cast<ReportListItem*>(itemFromIndex(pressedIndex_)))
            emit ItemClick(row);
    }
    emit Click();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // The release that ends a double click is no click of its own.
    pressed_ = false;
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void ReportList::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    // With a hidden selection, the highlight depends on focus, so the view repaints as focus
    // arrives and leaves.
    if (hideSelection_)
        viewport()->update();
}

void ReportList::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    if (hideSelection_)
        viewport()->update();
}
