// The yardstick of a task: a plain Qt Widgets program that opens the same
// store, runs the statements the task sent (raw, through SQLite's C API),
// fills a plain table view with the rows of the task's list and shows it.
// bench_hospital starts it as it starts nuvarel, with the same probe, which
// ends it at the first paint of the list with its rows.
//
//   bench_bare_task <store folder> <statements file> <list columns, comma-separated>
//
// The list's rows are those of the last statement that has all the columns.

#include "RawQuery.h"

#include "db/SqliteConnection.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_bare_task <store folder> <statements file> <columns>\n");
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

    QStandardItemModel model(0, int(columns.size()));
    model.setHorizontalHeaderLabels(columns);
    statements.run(list, [&](sqlite3_stmt* st) {
        QList<QStandardItem*> cells;
        for (int c : statements.columnsOf(list))
            cells.append(new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                             sqlite3_column_bytes(st, c))));
        model.appendRow(cells);
    });

    QTableView view;
    view.setObjectName(QStringLiteral("grdOrderList"));
    view.setWindowTitle(QStringLiteral("bare task"));
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    return QApplication::exec();
}
