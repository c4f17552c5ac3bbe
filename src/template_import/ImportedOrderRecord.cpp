/*
 * Keeps and searches the shared record of imported template orders (gImportedOrders, marked live
 * by gHasImportedOrders), and supplies the import editor's fixed message texts.
 * recordImportedOrder writes to the record and isRecordedAsImported reads it. Both check the flag
 * first, so a record marked empty is never searched and its leftover contents are overwritten by
 * the next write.
 */
#include "template_import/ImportedOrderRecord.h"

#include "core/SharedRecords.h"
#include "platform/VbValue.h"

#include <optional>

namespace {

// An entry's number as the leading number of its text. If the value is unset or null, or the
// conversion throws, the result is nothing, and nothing never equals a key's number.
std::optional<qint32> numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    try {
        // Any exception from the conversion is swallowed here, so one unreadable entry only fails
        // its own match and does not end the search.
        return CLng(Val(CStr(v)));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

void recordImportedOrder(const TemplateOrderKey& key, qint32 newOrderNo, qint32 newSubNo)
{
    const ImportedOrder entry{key.templateNo, key.orderNo, key.subNo, newOrderNo, newSubNo};
    // While the flag is false the vector may still hold a reset's leftover entry; assign(1, entry)
    // replaces everything in it with the new entry.
    if (!gHasImportedOrders)
        gImportedOrders.assign(1, entry);
    else
        gImportedOrders.push_back(entry);
    gHasImportedOrders = true;
}

bool isRecordedAsImported(const TemplateOrderKey& key)
{
    if (!gHasImportedOrders)
        return false;
    for (const ImportedOrder& entry : gImportedOrders) {
        // A null template number is read as an empty string, so it can match only a key whose
        // template number is blank after trimming.
        const QString templateNo = entry.TemplateNo.isNull() ? QString() : CStr(entry.TemplateNo);
        if (Trim(templateNo) != Trim(key.templateNo))
            continue;
        // Both numbers must be present and equal. A nothing on either side makes the comparison
        // false, and the loop goes on to later entries.
        if (numberOf(entry.TemplateOrderNo) == key.orderNo && numberOf(entry.TemplateSubNo) == key.subNo)
            return true;
    }
    return false;
}

QString alreadyImportedMessage()
{
    return QStringLiteral("此医嘱已导入，不能再次导入！");
}

QString mainOrderNotImportedMessage()
{
    return QStringLiteral("此医嘱的主医还没导入！请先导入主医嘱。");
}

QString importOnlyInEditModeMessage()
{
    return QStringLiteral("只有修改状态下的模板医嘱才能导入，新增的医嘱未保存！请按“修改”后再保存。");
}

QString savedNotShownMessage()
{
    return QStringLiteral("医嘱已保存，但未能显示在医嘱列表中，请重新读取病人医嘱。");
}
