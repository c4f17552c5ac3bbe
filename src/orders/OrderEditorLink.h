#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>
#include <vector>

// How the order list hands a stored order to the order editor (GetOrder):
// the order and its charge lines read once and turned into what each editor
// field shows; the editor applies them in its own order (class first, since
// choosing a class clears the order fields).
namespace OrderEditorLink {

// One charge line of the editor's charge grid (grdOrderCosts).
struct ChargeLine
{
    QString className;   // column 0: the price-item class's name
    QString itemName;    // 1
    QString itemSpec;    // 2
    QString itemUnit;    // 3
    QString amount;      // 4
    QString itemCode;    // 5
    QString itemClass;   // 6
    QString price;       // 7
    // Column 9: the quantity of one execution, by the frequency's unit
    // (周 and 日: amount / counter; 小时: interval × amount / (counter × 24));
    // none for other units.
    std::optional<float> perExecution;
};

// The fields of the editor as the stored order fills them. An optional that
// is empty leaves the editor's field as it was.
struct OrderFields
{
    bool subOrder = false;               // chkSubOrder
    QString orderClass;                  // CmbClass: the first equal entry
    QString startTime;                   // mskStartTime
    QString enterDoctor;                 // txtEnterDoctor
    QString orderDeptName;               // txtOrderDept
    QString stopDoctor;                  // txtStopDoctor
    QString stopTime;                    // mskStopTime; "0000-00-00 00:00" when not stopped
    QString nurse;                       // txtNurse
    int typeIndex = 0;                   // cmbType: 0 长期, 1 临时
    QString performByName;               // txtPerformBy
    QString performByCode;               // its Tag
    QString orderText;                   // txtOrder
    QString itemCode;                    // ItemCode
    QString doctorNote;                  // txtOthers
    int billingIndex = -1;               // cmbBillAttr: 正常计价, 自带药, 不计价
    std::optional<QString> dosage;       // txtDosage, only for a dose above 0
    QString dosageUnit;                  // cmbDosageUnit
    std::optional<QString> administration;  // cmbAdministration, only when named
    std::optional<qint16> durationVariable; // Duration, only when not 0
    QString durationText;                // txtDuration
    QString durationUnits;               // cmbDurationUnits ("" no selection)
    QString frequency;                   // cmbFrequency ("" no selection)
    qint16 freqCounter = 0;
    qint16 freqInterval = 0;
    QString freqIntervalUnit;
    QString performSchedule;             // txtPerformSchedule
    float dosePerUnit = 0;               // gPhamItem for a drug order
    qint16 orderNo = 0;                  // Orderno
    qint16 orderSubNo = 0;               // OrderSubNo
    std::vector<ChargeLine> lines;
};

// The quantity of one execution of a charge line's amount; raises error 11
// (division by zero) for a counter of 0 and 6 (overflow) when counter × 24
// leaves the 16-bit range.
std::optional<float> perExecution(float amount, qint16 freqCounter, qint16 freqInterval, const QString& unit);

// The order (patientId trimmed by the caller) and its charge lines;
// nothing when the order is no longer stored.
std::optional<OrderFields> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo);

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
    // Fills every field of the stored order, class first, then the header
    // and the patient, then the rest and the charge grid.
    virtual void showOrder(const OrderEditorLink::OrderFields& order, const Header& header,
                           const QString& patientId, qint16 visitId) = 0;
};
