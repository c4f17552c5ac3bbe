/*
 * Reads one stored order and its charge lines into a draft for the order editor, passing straight
 * to readStoredOrder.
 */
#include "orders/OrderEditorLink.h"

#include "order_rules/StoredFields.h"

namespace OrderEditorLink {

std::optional<OrderDraft> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo)
{
    return readStoredOrder(patientId, visitId, orderNo, orderSubNo);
}

}  // namespace OrderEditorLink
