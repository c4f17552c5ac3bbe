#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <memory>

// The real store behind a connection that reads every statement as a whole
// set: rows a caller reads one at a time (eachRow) are handed over from the
// set execute() gives, as a connection that cannot read them otherwise
// hands them over.
class SetConnection : public Connection
{
public:
    explicit SetConnection(std::shared_ptr<Connection> inner) : inner_(std::move(inner)) {}

    Recordset execute(const QString& sql, const QVariantList& params) override { return inner_->execute(sql, params); }
    Recordset callProcedure(const QString& name, const QVariantList& args) override
    {
        return inner_->callProcedure(name, args);
    }
    void beginTransaction() override { inner_->beginTransaction(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    bool inTransaction() const override { return inner_->inTransaction(); }
    QString backend() const override { return inner_->backend(); }

private:
    std::shared_ptr<Connection> inner_;
};

// The real store, but each statement whose text contains the given part is
// answered with the test's own rows, as a server whose store held them
// would answer.
class AnsweringConnection : public SetConnection
{
public:
    AnsweringConnection(std::shared_ptr<Connection> inner, QString statementPart, Recordset rows)
        : SetConnection(std::move(inner)), part_(std::move(statementPart)), rows_(std::move(rows))
    {
    }

    Recordset execute(const QString& sql, const QVariantList& params) override
    {
        if (sql.contains(part_, Qt::CaseInsensitive))
            return rows_;
        return SetConnection::execute(sql, params);
    }

private:
    QString part_;
    Recordset rows_;
};
