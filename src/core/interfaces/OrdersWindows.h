#pragma once

#include "core/interfaces/BedValidatingTarget.h"

#include <array>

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

// The order list's grid as the windows that append orders to it reach it
// (the order editor's save, the template import). A row is the 18 cell
// texts of the list's layout; the list colours a main order's marker by the
// row's status and type.
class OrderRowsTarget : public virtual WindowTarget
{
public:
    using Cells = std::array<QString, 18>;
    // A new order at the end; returns its row.
    virtual int appendOrderRow(const Cells& cells) = 0;
    // A new sub-order after the last row of its main order's group (the
    // order number in column 10); at the end when the main order is not
    // listed. Returns its row.
    virtual int insertSubOrderRow(const Cells& cells) = 0;
    // A changed order written into the row of the same order and sub
    // number; returns that row, or -1 when the grid does not hold it.
    virtual int replaceOrderRow(const Cells& cells) = 0;
};
