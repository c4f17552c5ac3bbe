#pragma once

#include "platform/AppError.h"
#include "support/SetConnection.h"

#include <memory>

// A connection that fails the n-th statement whose text contains the given
// part, as a full disk or a broken link would in the middle of a write; every
// other statement goes to the real store.
class FailingConnection : public SetConnection
{
public:
    FailingConnection(std::shared_ptr<Connection> inner, QString statementPart, int failAt)
        : SetConnection(std::move(inner)), part_(std::move(statementPart)), failAt_(failAt) {}

    Recordset execute(const QString& sql, const QVariantList& params) override
    {
        if (sql.contains(part_, Qt::CaseInsensitive) && ++seen_ == failAt_)
            throw AppError(ErrNo::SqlError, QStringLiteral("test"), QStringLiteral("写入失败"));
        return SetConnection::execute(sql, params);
    }

private:
    QString part_;
    int failAt_;
    int seen_ = 0;
};
