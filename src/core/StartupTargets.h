#pragma once

#include "core/WindowRegistry.h"

#include <QString>

class QWidget;

// What start-up sets and calls on the function windows it opens. Each window
// that start-up fills implements one of these next to QWidget; start-up finds
// it through the window registry and reaches these members by a cast, so core
// depends on no subsystem. Every validation takes a cancel flag by reference,
// as the windows' own validate handlers do; start-up passes true and does not
// look at it afterwards.

// A window with the bed box mskBedNo and its public validation (charge sheet).
class BedValidatingTarget
{
public:
    virtual ~BedValidatingTarget() = default;
    // The text of mskBedNo.
    virtual void setMskBedNoText(const QString& text) = 0;
    // Loads the bed's patient of the current ward.
    virtual void mskBedNo_Validate(bool& cancel) = 0;
};

// The order-sheet printing window: bed box or patient-id box.
class PrintOrderTarget : public virtual BedValidatingTarget
{
public:
    // The text of mskPatientID.
    virtual void setMskPatientIDText(const QString& text) = 0;
    // Loads the in-patient by id and fills the bed box.
    virtual void mskPatientID_Validate(bool& cancel) = 0;
};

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

// The ward clinical-prescription window.
class ClinicPrescTarget
{
public:
    virtual ~ClinicPrescTarget() = default;
    // The public PatientID and VisitID.
    virtual void setPatientID(const QString& patientId) = 0;
    virtual void setVisitID(qint16 visitId) = 0;
    // Finds the patient's bed and loads the patient into the window.
    virtual void GetBedNo() = 0;
};

// The start-up members of a window. A registered window that does not offer
// them is a wiring fault of the build: raises error 5 naming the window.
template <class Target>
Target& startupTarget(QWidget* window, const char* windowName);

extern template BedValidatingTarget& startupTarget<BedValidatingTarget>(QWidget*, const char*);
extern template PrintOrderTarget& startupTarget<PrintOrderTarget>(QWidget*, const char*);
extern template OrdersListTarget& startupTarget<OrdersListTarget>(QWidget*, const char*);
extern template ClinicPrescTarget& startupTarget<ClinicPrescTarget>(QWidget*, const char*);
