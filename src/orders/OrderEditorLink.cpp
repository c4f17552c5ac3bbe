#include "orders/OrderEditorLink.h"

#include "db/Recordset.h"
#include "order_rules/StoredFields.h"
#include "servers/CreateObject.h"
#include "servers/OrdersVC.h"

namespace OrderEditorLink {

std::optional<OrderDraft> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo)
{
    auto orders = createOrRaise<OrdersVC>(QStringLiteral("GetOrder"));
    Recordset rs = orders->FindR(patientId, visitId, orderNo, orderSubNo);
    if (rs.Eof())
        return std::nullopt;
    auto costs = createOrRaise<OrderCostsVc>(QStringLiteral("GetOrder"));
    Recordset lines = costs->FindR(patientId, visitId, orderNo, orderSubNo);
    return storedOrderDraft(rs, lines);
}

}  // namespace OrderEditorLink
