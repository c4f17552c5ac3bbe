/*
 * Writes and searches the same shared imported-order record for the import window, using the
 * 16-bit order and sub numbers that the template list holds. recordImported starts the record
 * afresh whenever the flag says it holds nothing. isOrderImported matches the template number plus
 * both numbers, while isImportedOrderNo matches the two numbers alone. Both share entryNumber's
 * conversion of stored values.
 */
#include "template_import/ImportedOrders.h"

#include "core/SharedRecords.h"
#include "platform/VbValue.h"

#include <cmath>
#include <optional>

namespace TemplateImport {

namespace {

// An entry's number: the leading number of its text to the nearest whole
// number; nothing when it does not fit 16 bits, so it matches no row.
std::optional<qint16> entryNumber(const QVariant& v)
{
    // An unset or null stored number counts as 0 here, so it matches a row numbered 0.
    if (!v.isValid() || v.isNull())
        return qint16(0);
    // nearbyint rounds in the current rounding mode, which by default is to nearest with ties to
    // even. So text reading 3.6 gives 4, and 2.5 gives 2.
    const double n = std::nearbyint(Val(CStr(v)));
    // The range is checked before narrowing, because converting an out-of-range double to an
    // integer is undefined. For example, 40000 gives nothing.
    if (n < -32768 || n > 32767)
        return std::nullopt;
    return qint16(n);
}

bool sameOrder(const ImportedOrder& entry, qint16 orderNo, qint16 subNo)
{
    return entryNumber(entry.TemplateOrderNo) == orderNo && entryNumber(entry.TemplateSubNo) == subNo;
}

}  // namespace

void recordImported(const QString& templateNo, qint16 templateOrderNo, qint16 templateSubNo, qint32 newOrderNo,
                    qint32 newSubNo)
{
    if (!gHasImportedOrders)
        gImportedOrders.clear();
    gImportedOrders.push_back(ImportedOrder{templateNo, int(templateOrderNo), int(templateSubNo), newOrderNo, newSubNo});
    gHasImportedOrders = true;
}

bool isOrderImported(const QString& templateNo, qint16 orderNo, qint16 subNo)
{
    if (!gHasImportedOrders)
        return false;
    // The wanted template number is trimmed once, then compared with each entry's trimmed text. A
    // null entry number reads as empty text.
    const QString wanted = Trim(templateNo);
    for (const ImportedOrder& entry : gImportedOrders)
        if (Trim(entry.TemplateNo.toString()) == wanted && sameOrder(entry, orderNo, subNo))
            return true;
    return false;
}

bool isImportedOrderNo(qint16 orderNo, qint16 subNo)
{
    if (!gHasImportedOrders)
        return false;
    // The template number is ignored, so an entry from any template that has the same order and
    // sub numbers counts.
    for (const ImportedOrder& entry : gImportedOrders)
        if (sameOrder(entry, orderNo, subNo))
            return true;
    return false;
}

}  // namespace TemplateImport
