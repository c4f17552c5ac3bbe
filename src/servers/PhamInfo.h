#pragma once

#include "servers/ServerObject.h"

#include <QString>
#include <QVariant>

// Sollen20.phaminfo: facts of a drug from the pharmacy's drug dictionary.
class PhamInfo : public ServerObject
{
public:
    static constexpr const char* ProgId = "Sollen20.phaminfo";
    QString progId() const override;

    // The drug's 规格 as a two-dimensional array: a QVariantList of
    // rows, one per 规格 in 规格 order, each row a
    // QVariantList whose element 0 is the 规格 text (element 1 its
    // smallest unit). An invalid QVariant (Empty) when the code names no drug.
    QVariant GetPhamSpec(const QString& phamCode);
};
