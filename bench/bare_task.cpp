// The yardstick of every task that ends at a list painted (the order lists,
// the charge sheet, the fee detail query): a plain Qt Widgets program that
// opens the same store, runs the statements the task sent (raw, through
// SQLite's C API), reads the rows of the task's list into a plain vector and
// shows them through a plain lazy table model, which makes a cell's text
// only when the view asks for it. Given the window's plan (WindowPlan.h), it
// shows them in the same window as the program's, built of plain Qt
// widgets: the same controls in the same layout, the list's rows in a
// QTableView where the program's list is. Without one it is the bare table:
// a table view alone.
// bench_hospital starts it as it starts nuvarel, with the same probe, which
// ends it at the first paint of the list with its rows.
//
//   bench_bare_task <store folder> <statements file> <list columns, comma-separated> <view name> [pause ms [window plan]]
//
// The list's rows are those of the last statement that has all the columns;
// the view has the object name of the program's list, which the probe waits
// for. A task whose nurse types and clicks before the list shows (the
// unattended probe takes each step a moment after the one before) gives
// those moments as the pause: the yardstick waits as long in its event loop
// before it runs the statements, so that neither side's time holds a wait
// the other's lacks. The same window is shown during that pause, as the
// program's is while the nurse types; the bare table only with its rows.

#include "RawQuery.h"
#include "WindowPlan.h"

#include "db/SqliteConnection.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The rows as read, their cells row after row: a number stays a number
// until the view asks for its text.
class RowsModel final : public QAbstractTableModel
{
public:
    explicit RowsModel(QStringList columns) : columns_(std::move(columns)) {}

    void add(sqlite3_stmt* st, const std::vector<int>& columns)
    {
        for (int c : columns)
            cells_.push_back(RawQuery::cellOf(st, c));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(cells_.size() / size_t(columns_.size()));
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return RawQuery::textOf(cells_[size_t(index.row()) * size_t(columns_.size()) + size_t(index.column())]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return columns_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList columns_;
    std::vector<RawQuery::Cell> cells_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 5 || args.size() > 7) {
        std::fprintf(stderr, "usage: bench_bare_task <store folder> <statements file> <columns> <view name> "
                             "[pause ms [window plan]]\n");
        return 2;
    }
    // The store's own opening: its files attached and its text collation
    // registered, which the statements' comparisons need.
    const auto store = SqliteConnection::open(args[1]);
    const QStringList columns = args[3].split(QLatin1Char(','));
    RawQuery::Prepared statements(store->handle(), RawQuery::load(args[2]), columns);
    size_t list = statements.size();
    for (size_t i = 0; i < statements.size(); ++i)
        if (statements.columnsOf(i).size() == size_t(columns.size()))
            list = i;
    if (list == statements.size()) {
        std::fprintf(stderr, "bench_bare_task: no statement reads the columns %s\n", qPrintable(args[3]));
        return 1;
    }

    RowsModel model(columns);
    const int pause = args.value(5).toInt();
    if (args.size() == 7) {
        const WindowPlan::Built window = WindowPlan::build(WindowPlan::load(args[6]), args[4]);
        const std::unique_ptr<QWidget> owned(window.window);
        if (!window.list) {
            std::fprintf(stderr, "bench_bare_task: the window's plan %s holds no list %s\n", qPrintable(args[6]),
                         qPrintable(args[4]));
            return 1;
        }
        const auto fill = [&] {
            statements.run(list, [&](sqlite3_stmt* st) { model.add(st, statements.columnsOf(list)); });
            window.list->setModel(&model);
            WindowPlan::dressColumns(window.list, window.listGrid);
        };
        // A window that shows its rows as it opens has them before its
        // first paint; one whose nurse first types in it is shown meanwhile.
        if (pause == 0) {
            fill();
            window.window->show();
        } else {
            window.window->show();
            QTimer::singleShot(pause, fill);
        }
        return QApplication::exec();
    }
    QTableView view;
    view.setObjectName(args[4]);
    view.setWindowTitle(QStringLiteral("bare task"));
    view.resize(1000, 700);
    QTimer::singleShot(pause, [&] {
        statements.run(list, [&](sqlite3_stmt* st) { model.add(st, statements.columnsOf(list)); });
        view.setModel(&model);
        view.show();
    });
    return QApplication::exec();
}
