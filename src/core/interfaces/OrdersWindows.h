#pragma once

#include "core/interfaces/BedValidatingTarget.h"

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
