#pragma once

#include "db/Connection.h"
#include "platform/AppError.h"

#include <memory>

// A connection that fails the n-th statement whose text contains the given
// part, as a full disk or a broken link would in the middle of a write; every
// other statement goes to the real store.
class FailingConnection : public Connection
{
public:
    FailingConnection(std::shared_ptr<Connection> inner, QString statementPart, int failAt)
        : inner_(std::move(inner)), part_(std::move(statementPart)), failAt_(failAt) {}

    Recordset execute(const QString& sql, const QVariantList& params) override
    {
        if (sql.contains(part_, Qt::CaseInsensitive) && ++seen_ == failAt_)
            throw AppError(ErrNo::SqlError, QStringLiteral("test"), QStringLiteral("写入失败"));
        return inner_->execute(sql, params);
    }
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
    QString part_;
    int failAt_;
    int seen_ = 0;
};
