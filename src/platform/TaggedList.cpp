/*
 * Keeps a flat list of named rows, each with a tag, their UTF-8 bytes packed into one string.
 * TaggedRows gathers rows as offsets into its own buffer. TaggedListModel takes a whole batch at
 * once by shifting those offsets past the bytes it already holds. TaggedList shows the model as a
 * one-column tree view and checks row numbers before reaching it. A rename is kept beside the
 * bytes rather than written into them.
 */
#include "platform/TaggedList.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QItemSelectionModel>

void TaggedRows::addRow(QByteArrayView name)
{
    // A row's tag is whatever bytes follow its name until the next addRow or the buffer's end. For
    // example, after addRow("ab") on an empty list the row is {0, 2}; if "X1" is then appended,
    // tag(0) is "X1".
    const qsizetype at = qsizetype(bytes_.size());
    bytes_.append(name.data(), size_t(name.size()));
    rows_.push_back({at, qsizetype(bytes_.size())});
}

qsizetype TaggedRows::endOf(qsizetype row) const
{
    // The next row's start bounds this row; the last row runs to the end of the buffer.
    return size_t(row + 1) < rows_.size() ? rows_[size_t(row + 1)].nameAt : qsizetype(bytes_.size());
}

QByteArrayView TaggedRows::name(qsizetype row) const
{
    const Row& r = rows_[size_t(row)];
    return QByteArrayView(bytes_.data() + r.nameAt, r.tagAt - r.nameAt);
}

QByteArrayView TaggedRows::tag(qsizetype row) const
{
    const Row& r = rows_[size_t(row)];
    return QByteArrayView(bytes_.data() + r.tagAt, endOf(row) - r.tagAt);
}

// The list's rows as a model of one column: the name is its display and edit
// text, the tag its UserRole data.
class TaggedListModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Only the invisible root has children, which keeps the tree view flat.
        return parent.isValid() ? 0 : int(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!has(index) || index.column() != 0)
            return QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return name(index.row());
        if (role == Qt::UserRole)
            return tag(index.row());
        return QVariant();
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!has(index) || index.column() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
            return false;
        // The same name again tells no view.
        QString text = value.toString();
        if (text == name(index.row()))
            return true;
        // The bytes keep the first name, and name() prefers the rename once isRenamed is set.
        Row& row = rows_[size_t(index.row())];
        row.renamed = std::move(text);
        row.isRenamed = true;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The empty area below the rows accepts drops as well.
        if (!has(index))
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
               | Qt::ItemIsDropEnabled | Qt::ItemIsEditable;
    }

    QString name(int row) const
    {
        const Row& r = rows_[size_t(row)];
        // The name is decoded from UTF-8 on every call, not cached.
        return r.isRenamed ? r.renamed : QString::fromUtf8(bytes_.data() + r.nameAt, r.tagAt - r.nameAt);
    }

    QString tag(int row) const
    {
        const Row& r = rows_[size_t(row)];
        return QString::fromUtf8(bytes_.data() + r.tagAt, r.end - r.tagAt);
    }

    bool has(const QModelIndex& index) const
    {
        return index.isValid() && index.row() >= 0 && size_t(index.row()) < rows_.size();
    }
    bool hasRow(int row) const { return row >= 0 && size_t(row) < rows_.size(); }

    void add(TaggedRows&& more)
    {
        if (more.rows_.empty())
            return;
        const qsizetype shift = qsizetype(bytes_.size());
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + more.rows_.size()) - 1);
        rows_.reserve(rows_.size() + more.rows_.size());
        for (qsizetype i = 0; i < more.size(); ++i) {
            const TaggedRows::Row& r = more.rows_[size_t(i)];
            // The end is stored per row because once a row is removed, the next row's start no
            // longer bounds it. Every offset moves past the bytes already held.
            rows_.push_back({shift + r.nameAt, shift + r.tagAt, shift + more.endOf(i), QString(), false});
        }
        // An empty buffer takes the batch's buffer whole instead of copying it.
        if (shift == 0)
            bytes_ = std::move(more.bytes_);
        else
            bytes_.append(more.bytes_);
        endInsertRows();
    }

    void remove(int row)
    {
        // The caller checks the row first. The removed row's bytes stay in the buffer until
        // clear().
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }

    void clear()
    {
        beginResetModel();
        rows_.clear();
        bytes_.clear();
        endResetModel();
    }

private:
    struct Row {
        qsizetype nameAt;
        qsizetype tagAt;
        qsizetype end;
        QString renamed;
        bool isRenamed;
    };
    std::string bytes_;
    std::vector<Row> rows_;
};

TaggedList::TaggedList(QWidget* parent) : QTreeView(parent), model_(new TaggedListModel(this))
{
    setModel(model_);
    header()->setSectionsClickable(false);
}

TaggedList::~TaggedList() = default;

int TaggedList::count() const { return model_->rowCount(); }

QString TaggedList::text(int row) const { return model_->hasRow(row) ? model_->name(row) : QString(); }

QString TaggedList::tag(int row) const { return model_->hasRow(row) ? model_->tag(row) : QString(); }

int TaggedList::currentRow() const
{
    const QModelIndex at = currentIndex();
    // -1 when no row is current.
    return at.isValid() ? at.row() : -1;
}

void TaggedList::setCurrentRow(int row)
{
    // A row out of range clears the current index rather than keeping the old one.
    setCurrentIndex(model_->hasRow(row) ? model_->index(row, 0) : QModelIndex());
}

void TaggedList::addRows(TaggedRows&& rows) { model_->add(std::move(rows)); }

void TaggedList::removeRow(int row)
{
    if (model_->hasRow(row))
        model_->remove(row);
}

void TaggedList::clear()
{
    // The selection is emptied first; the rows and bytes then go in one model reset.
    selectionModel()->clear();
    model_->clear();
}
