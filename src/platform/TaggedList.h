#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTreeView>

#include <string>
#include <vector>

class TaggedListModel;

// Rows read for a tagged list before it shows them: each a name and a tag,
// kept as the UTF-8 bytes they were read as, all in one block.
class TaggedRows
{
public:
    // Starts a row named `name`; what is appended to bytes() until the next
    // row starts is its tag.
    void addRow(QByteArrayView name);
    std::string& bytes() { return bytes_; }
    qsizetype size() const { return qsizetype(rows_.size()); }
    QByteArrayView name(qsizetype row) const;
    QByteArrayView tag(qsizetype row) const;

private:
    friend class TaggedListModel;
    struct Row {
        qsizetype nameAt;
        qsizetype tagAt;
    };
    qsizetype endOf(qsizetype row) const;

    std::string bytes_;
    std::vector<Row> rows_;
};

// A tree of one level whose rows show a name each and keep a tag text that
// the window reads back (the template windows' TreeView with its nodes'
// Tag). A ward lists hundreds of rows and reads them again at every load, so
// a row is no item object of its own: the list holds the rows' bytes and
// makes texts of them only when they are shown or asked for. Rows are
// counted from 0; -1 is no row.
class TaggedList : public QTreeView
{
    Q_OBJECT

public:
    explicit TaggedList(QWidget* parent = nullptr);
    ~TaggedList() override;

    int count() const;
    // The shown name (as the nurse may have edited it) and the tag; empty
    // for a row that is not there.
    QString text(int row) const;
    QString tag(int row) const;

    int currentRow() const;
    void setCurrentRow(int row);

    // Adds the rows after those shown, at once.
    void addRows(TaggedRows&& rows);
    void removeRow(int row);
    void clear();

private:
    TaggedListModel* model_;
};
