#pragma once

#include "db/Connection.h"
#include "db/ReadLock.h"
#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>
#include <QVariant>

#include <functional>

// DunmorrowVC.MiseOrdMasterVC: a ward's order templates (the masters).
class MiseOrdMasterVC : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.MiseOrdMasterVC";
    QString progId() const override;

    // The ward's templates by number (numeric order): miseNo, misename,
    // Input.
    Recordset FindByWardR(const QString& wardCode);
    // The same rows handed over one at a time as their texts (a Null as
    // nullopt), valid while `row` runs: for the list that shows them and
    // keeps no set.
    void readByWard(const QString& wardCode, const std::function<void(RowTexts texts)>& row);

    // With a template number: that template (MiseOrdTempNo, MiseOrdTemName,
    // Input), empty when there is none. With the number omitted (a null
    // variant): the ward's templates whose name contains the typed text or
    // whose input code starts with it, letter case aside.
    Recordset FindR(const QVariant& templateNo, const QString& wardCode = QString(),
                    const QString& name = QString());
};

// DunmorrowVC.MiseOrdorsVc: one order of a template, under the short field
// names the order editors read (ordNo, OrdSubNo, ordcls, RepIn, …).
class MiseOrdorsVc : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.MiseOrdorsVc";
    QString progId() const override;

    // Empty when the template order is not (or no longer) stored. A writer's
    // check reads it UntilCommit. The numbers RepIn, BillingAttr, Dosage,
    // Duration, freqCounter, FreqInteval and DosePerUnit come as stored,
    // Null where the template gives none.
    Recordset Find(const QString& templateNo, qint16 orderNo, qint16 orderSubNo,
                   ReadLock lock = ReadLock::None);
};

// DunmorrowVC.MisOrdorCostsVC: the charge lines of a template order.
class MisOrdorCostsVC : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.MisOrdorCostsVC";
    QString progId() const override;

    // In stored order: ItemClass, ItemName, ItemSpec, ItemUnit, Amount,
    // ItemCode, Price; Amount and Price Null where the line gives none.
    Recordset FindR(const QString& templateNo, qint16 orderNo, qint16 orderSubNo,
                    ReadLock lock = ReadLock::None);
};
