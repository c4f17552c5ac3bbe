#pragma once

#include "RawQuery.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// The yardstick of the rows that read a set through the program's SQL server
// and take every field of every row by name: the same statements read the
// way a plain Qt program reads a set, through QtSql. Its own connection of
// Qt's SQLite driver on the same store files (each database attached, the
// store's text collation registered through the driver's handle), each
// statement a QSqlQuery prepared once and run per call, every field of every
// row taken by its name into a QVariant, a date-time field made a QDateTime.
// The query keeps the rows it read (QSqlQuery's default, not forward-only),
// as a set does.
class QtSqlPeer
{
public:
    explicit QtSqlPeer(const QString& storeFolder);
    ~QtSqlPeer();
    QtSqlPeer(const QtSqlPeer&) = delete;
    QtSqlPeer& operator=(const QtSqlPeer&) = delete;

    // Why the connection or a statement failed; empty when all went well.
    QString fault() const { return fault_; }

    // The statements prepared, once; which of their fields are date-times is
    // asked of the store's declared types here too, as a program knows its
    // date fields.
    bool prepare(const std::vector<std::string>& statements);
    // Every statement run and read whole; rows -1 when one failed.
    RawQuery::Read run();

private:
    struct Statement;
    QString connection_;
    QString fault_;
    std::vector<std::unique_ptr<Statement>> statements_;
};
