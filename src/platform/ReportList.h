#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeWidget>

class ReportList;

// Errors the list raises, with the numbers the windows' own error texts expect.
namespace ReportListError {
constexpr qint32 InvalidPropertyValue = 380; // e.g. the first column set to other than left
constexpr qint32 IndexOutOfBounds = 35600;
constexpr qint32 KeyNotUnique = 35602;
}

// One row of a report list: its own text in the first column and sub-items
// in the others. Positions are 1-based, as the windows count rows.
class ReportListItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::setText;

    // 1-based position in the list (after sorting); 0 when not in a list.
    int index() const;
    QString key() const { return key_; }

    QString Text() const { return text(0); }
    void setText(const QString& text) { setText(0, text); }
    // Sub-item i is column i + 1 (i from 1 to the number of columns - 1).
    // Any other i raises error 35600, index out of bounds.
    QString subItems(int i) const;
    void setSubItems(int i, const QString& text);

    // Colour and weight of the row's own text; the sub-items keep the list's.
    QColor foreColor() const;
    void setForeColor(const QColor& color);
    bool bold() const;
    void setBold(bool bold);

    QString tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // The tick of a list with check boxes.
    bool checked() const;
    void setChecked(bool checked);

    void ensureVisible();

    // Text order without regard to letter case, on the list's sort key.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    friend class ReportList;
    explicit ReportListItem(QString key) : key_(std::move(key)) {}

    ReportList* list() const;
    void checkSubItem(int i) const;

    QString key_;
    QString tag_;
};

// The report-view list of the pickers: column headers with widths in twips,
// rows with sub-items, one selected row, and the events the windows handle.
class ReportList : public QTreeWidget
{
    Q_OBJECT
public:
    enum ColumnAlignment { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };
    enum SortOrderKind { lvwAscending = 0, lvwDescending = 1 };

    explicit ReportList(QWidget* parent = nullptr);

    // Column headers, 1-based. Width in twips; 0 hides the column's content
    // while the column still holds the rows' values.
    int addColumnHeader(const QString& text, int widthTwips = 1440,
                        ColumnAlignment alignment = lvwColumnLeft);
    int columnHeaderCount() const { return columnCount_; }
    void clearColumnHeaders();
    QString columnHeaderText(int column) const;
    void setColumnHeaderText(int column, const QString& text);
    int columnHeaderWidth(int column) const;
    void setColumnHeaderWidth(int column, int widthTwips);
    ColumnAlignment columnHeaderAlignment(int column) const;
    void setColumnHeaderAlignment(int column, ColumnAlignment alignment);

    // Rows. A key, when given, must be unique (error 35602 otherwise). A row
    // added to an empty list becomes the selected row, as in the list the
    // pickers were written for (they take "the selected row" without
    // selecting one).
    ReportListItem* addItem(const QString& text, const QString& key = QString());
    // 1-based; error 35600 when out of range.
    ReportListItem* item(int index) const;
    // nullptr when no row has the key.
    ReportListItem* item(const QString& key) const;
    int count() const { return topLevelItemCount(); }
    // Removes every row (the headers stay).
    void clearItems();

    ReportListItem* selectedItem() const;
    void setSelectedItem(ReportListItem* item);
    // 1-based, 0 when no row is selected.
    int selectedIndex() const;
    void setSelectedIndex(int index);

    bool sorted() const { return sorted_; }
    void setSorted(bool sorted);
    // 0 sorts on the rows' own text, i on sub-item i.
    int sortKey() const { return sortKey_; }
    void setSortKey(int key);
    SortOrderKind sortOrder() const { return sortOrder_; }
    void setSortOrder(SortOrderKind order);

    bool fullRowSelect() const { return fullRowSelect_; }
    void setFullRowSelect(bool on);
    bool gridLines() const { return gridLines_; }
    void setGridLines(bool on);
    // Hides the selected row's highlight while the list has no focus.
    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool on);
    bool checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool on);

signals:
    // A left click on a row (after the click selected it).
    void ItemClick(ReportListItem* item);
    // A left click anywhere in the list, after ItemClick.
    void Click();
    void DblClick();
    // Key codes as Keys.h gives them; setting keyCode to 0 drops the key.
    void KeyDown(int& keyCode, int shift);
    // 1-based column of a header click.
    void ColumnClick(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ReportListItem;
    void checkColumn(int column) const;
    Qt::Alignment cellAlignment(int column) const;
    void applyAlignment(ReportListItem* item) const;
    void resort();

    int columnCount_ = 0;
    std::vector<ColumnAlignment> alignments_;
    bool sorted_ = false;
    int sortKey_ = 0;
    SortOrderKind sortOrder_ = lvwAscending;
    bool fullRowSelect_ = false;
    bool gridLines_ = false;
    bool hideSelection_ = true;
    bool checkboxes_ = false;
    QPersistentModelIndex pressedIndex_;
    bool pressed_ = false;
};
