// How the demo's rows reach a store. Kept apart so that the files that make
// the rows need not know the engines.

#include "db/Connection.h"
#include "db/DemoHospitalData.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"

#include <algorithm>

namespace DemoData {

class RowInserter::Writer
{
public:
    virtual ~Writer() = default;
    virtual void add(const QVariantList& row) = 0;
    virtual void flush() = 0;
};

namespace {

// The embedded store's bulk writer: one prepared statement, rows stored as
// they come.
class DirectWriter final : public RowInserter::Writer
{
public:
    DirectWriter(SqliteConnection& store, const QString& table, const QStringList& columns)
        : writer_(store, table, columns)
    {
    }
    // The writer binds a null text as the empty text already.
    void add(const QVariantList& row) override { writer_.add(row); }
    void flush() override {}

private:
    SqliteConnection::RowWriter writer_;
};

// Any other connection: many rows per INSERT.
class BatchWriter final : public RowInserter::Writer
{
public:
    BatchWriter(Connection& c, QString table, QStringList columns)
        : c_(c), table_(std::move(table)), columns_(std::move(columns)),
          // Stay well below SQLite's smallest variable limit (999).
          rowsPerStatement_(std::max(1, int(900 / columns_.size()))), fullStatement_(statement(rowsPerStatement_))
    {
    }

    void add(const QVariantList& row) override
    {
        Q_ASSERT(row.size() == columns_.size());
        // A text left unset is an empty text, never a Null: only an invalid
        // QVariant stands for Null.
        for (const QVariant& v : row)
            pending_ << (v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                                   : v);
        if (++pendingRows_ == rowsPerStatement_) {
            c_.execute(fullStatement_, pending_);
            pending_.clear();
            pendingRows_ = 0;
        }
    }

    void flush() override
    {
        if (pendingRows_ > 0)
            c_.execute(statement(pendingRows_), pending_);
        pending_.clear();
        pendingRows_ = 0;
    }

private:
    QString statement(int rows) const
    {
        QString tuple = QStringLiteral("(") + QStringList(columns_.size(), QStringLiteral("?")).join(',') + ')';
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(table_, columns_.join(QStringLiteral(", ")), QStringList(rows, tuple).join(','));
    }

    Connection& c_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_;
    QString fullStatement_;
    QVariantList pending_;
    int pendingRows_ = 0;
};

}  // namespace

RowInserter::RowInserter(Connection& connection, QString table, QStringList columns)
    : columns_(int(columns.size()))
{
    row_.reserve(columns_);
    if (auto* store = dynamic_cast<SqliteConnection*>(&connection))
        writer_ = std::make_unique<DirectWriter>(*store, table, columns);
    else
        writer_ = std::make_unique<BatchWriter>(connection, std::move(table), std::move(columns));
}

RowInserter::~RowInserter() = default;

void RowInserter::add(const QVariantList& row)
{
    writer_->add(row);
}

// Each field is made in its place in the row, never copied there.
template <typename T>
RowInserter& RowInserter::put(T&& v)
{
    row_.emplaceBack(std::forward<T>(v));
    if (row_.size() == columns_) {
        writer_->add(row_);
        row_.clear();
    }
    return *this;
}

RowInserter& RowInserter::operator<<(QVariant v)
{
    return put(std::move(v));
}

RowInserter& RowInserter::operator<<(const QString& v)
{
    return put(v);
}

RowInserter& RowInserter::operator<<(const char* utf8)
{
    return put(QString::fromUtf8(utf8));
}

RowInserter& RowInserter::operator<<(int v)
{
    return put(v);
}

RowInserter& RowInserter::operator<<(qint64 v)
{
    return put(qlonglong(v));
}

RowInserter& RowInserter::operator<<(double v)
{
    return put(v);
}

void RowInserter::flush()
{
    if (!row_.isEmpty())
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("DemoHospital"),
                       QStringLiteral("演示数据的一行少了 %1 个字段").arg(columns_ - row_.size()));
    writer_->flush();
}

}  // namespace DemoData
