#pragma once

#include "order_rules/OrderDraft.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// How the order list hands a stored order to the order editor (GetOrder):
// the order and its charge lines read once into a draft, which the editor
// shows whole (class first, since choosing a class clears the order fields).
namespace OrderEditorLink {

// The order (patientId trimmed by the caller) and its charge lines as a
// fresh draft (storedOrderDraft): every field the order does not fill is
// empty, so nothing of the order the editor showed before survives, and
// each line's base quantity is its stored quantity taken back to one
// execution by the frequency's factor. Nothing when the order is no longer
// stored.
std::optional<OrderDraft> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo);

}  // namespace OrderEditorLink

// The order editor as the order list fills it (GetOrder); the editor
// implements it beside its window.
class OrderEditorTarget
{
public:
    virtual ~OrderEditorTarget() = default;
    // False while code fills the editor: its change handlers then stay still.
    virtual void setIsActive(bool active) = 0;
    // The patient header the list shows: age, name, bed, sex, diagnosis, doctor.
    struct Header
    {
        QString age, name, bedNo, sex, diagnosis, doctor;
    };
    // Replaces every field with the stored order's (a field the order leaves
    // out is emptied), then the header and the patient.
    virtual void showOrder(const OrderDraft& order, const Header& header, const QString& patientId,
                           qint16 visitId) = 0;
};
