#pragma once

#include "core/interfaces/BedValidatingTarget.h"

#include <optional>

// The single-patient order list.
class OrdersListTarget : public virtual BedValidatingTarget
{
public:
    // Captions of the verify-one (cmbVerifyOne) and verify-all (cbVerify) buttons.
    virtual void setCmbVerifyOneCaption(const QString& caption) = 0;
    virtual void setCbVerifyCaption(const QString& caption) = 0;
    // The stop-one (cbStop) and stop-all (cbStopAll) buttons.
    virtual void setCbStopVisible(bool visible) = 0;
    virtual void setCbStopAllVisible(bool visible) = 0;
    // Selects the item of the ward/department combo Comdept whose text is the
    // given one ("code|name"); the window does it with SelectComboText.
    virtual void selectDeptItem(const QString& text) = 0;
    // The text of txtPatientId, and its public validation, which loads the
    // patient and the patient's orders.
    virtual void setTxtPatientIdText(const QString& text) = 0;
    virtual void txtPatientId_Validate(bool& cancel) = 0;
    // The window's title.
    virtual void setCaption(const QString& caption) = 0;
};

// The numbers of an order as the order server stored it.
struct SavedOrderKey
{
    QString patientId;
    qint16 visitId = 0;
    qint32 orderNo = 0;
    qint32 subNo = 0;
};

// What an order editor reads of a listed order's row: its numbers, its
// status and its class as the row shows them (the class empty on a
// sub-order's row).
struct ListedOrder
{
    qint32 orderNo = 0;
    qint32 subNo = 0;
    QString status;
    QString orderClass;
};

// The order list as the windows that store orders reach it (the order
// editor's save, the template import). They hand over the stored order's
// numbers, and the list reads the order's row with the same loader that
// fills its grid, so no window can show an order in texts of its own.
class OrderRowsTarget : public virtual WindowTarget
{
public:
    // A new order: a main order's row at the end, a sub-order's after the
    // last row of its order's group (at the end when that order is not
    // listed). Returns the row; -1 when the store does not hold the order or
    // it is not of the list's patient.
    virtual int showAddedOrder(const SavedOrderKey& order) = 0;
    // A changed order: the row of the same order and sub number read again.
    // Returns that row; -1 when the grid does not list it or the store no
    // longer holds it (its row then goes, a main order's with the rows of its
    // sub-orders, which go with it).
    virtual int showChangedOrder(const SavedOrderKey& order) = 0;
    // The order a row of the list shows; nothing for a row without one.
    virtual std::optional<ListedOrder> listedOrder(int row) const
    {
        (void)row;
        return std::nullopt;
    }
};
