/*
 * Holds what the one-order import editor tells the nurse, and passes a template order's key to the
 * shared record of imported orders, which the caller checks before entering the order and writes
 * to after entering it.
 */
#include "template_import/ImportOrderEditor.h"

#include "template_import/ImportedOrders.h"

bool isImported(const TemplateOrderKey& key)
{
    // The key's three parts are passed separately to the shared record.
    return TemplateImport::isOrderImported(key.templateNo, key.orderNo, key.subNo);
}

void recordImported(const TemplateOrderKey& key, qint32 newOrderNo, qint32 newSubNo)
{
    TemplateImport::recordImported(key.templateNo, key.orderNo, key.subNo, newOrderNo, newSubNo);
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
