#pragma once

#include <QString>

// The record of the template orders imported into the current patient
// (gImportedOrders): which template order became which new order. It lives
// while the import window is open; the import window, its run and the
// one-order import editor write it, and nothing imports a recorded template
// order a second time.

// A template order: its template's number, its order and sub number.
struct TemplateOrderKey {
    QString templateNo;
    qint32 orderNo = 0;
    qint32 subNo = 0;
    friend bool operator==(const TemplateOrderKey&, const TemplateOrderKey&) = default;
};

// Appends an entry: the first one replaces the empty entry a reset leaves.
void recordImportedOrder(const TemplateOrderKey& key, qint32 newOrderNo, qint32 newSubNo);

// Whether the template order is in the record, all three numbers compared
// (the template number without its surrounding blanks, the order numbers as
// the leading number of the entry's text). An entry that cannot be read
// matches nothing.
bool isRecordedAsImported(const TemplateOrderKey& key);

// The import editor's refusals and its report of a stored order the order
// list could not show.
QString alreadyImportedMessage();
QString mainOrderNotImportedMessage();
QString importOnlyInEditModeMessage();
QString savedNotShownMessage();
