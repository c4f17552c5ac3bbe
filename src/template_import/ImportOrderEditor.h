#pragma once

#include <QString>

// What the one-order import editor holds of a template order and tells the
// nurse, beside the record of imported orders (ImportedOrders.h).

// A template order: its template's number, its order and sub number.
struct TemplateOrderKey {
    QString templateNo;
    qint16 orderNo = 0;
    qint16 subNo = 0;
    friend bool operator==(const TemplateOrderKey&, const TemplateOrderKey&) = default;
};

// The key is in the record of imported orders.
bool isImported(const TemplateOrderKey& key);
// The key goes into the record with the numbers the order server gave.
void recordImported(const TemplateOrderKey& key, qint32 newOrderNo, qint32 newSubNo);

// The editor's refusals, and its report of a stored order the order list
// could not show.
QString alreadyImportedMessage();
QString mainOrderNotImportedMessage();
QString importOnlyInEditModeMessage();
QString savedNotShownMessage();
