#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/RowShape.h"
#include "servers/ServerObject.h"

#include <QVariantList>
#include <functional>
#include <memory>

// Quillan.OrdersAssistant: the ward's bed patients and their money.
class OrdersAssistant : public ServerObject
{
public:
    static constexpr const char* ProgId = "Quillan.OrdersAssistant";
    QString progId() const override;

    // One row per bed of the ward in bed order, empty beds included (empty
    // name and id, zero money, date zero 1899-12-30, visit 0). AlertLimit and
    // StopLimit are -9999 unless the patient has limits of his own.
    Recordset GetWardBedPat(const QString& wardCode);
    // The same rows handed over one at a time, for a caller that turns them
    // into entries of its own (see RowShape::eachRow): `fields` gets the
    // field names before the first row, `row` each row.
    void GetWardBedPat(const QString& wardCode, const std::function<void(const FieldNames& fields)>& fields,
                       const std::function<void(RowShape::ShapedRow& row)>& row);
    // The bed's patient; no row for an empty bed.
    Recordset GetPatWithBed(const QString& wardCode, const QString& bedNo);
    // The in-patient of that id, wherever he lies; no row when none has it.
    Recordset GetPatWithId(const QString& patientId);
    // The bed's patient as the order list shows him; no row for an empty bed.
    Recordset RetBedPatient(const QString& wardCode, const QString& bedNo);
    // The patient visit's money; no row when the visit is not in hospital.
    Recordset GetPatWithIdNew(const QString& patientId, qint16 visitId);
    // Charges the patient's orders will bring: one row per charged order with
    // Yc (long-term), Yl (temporary) and Yx (new) amounts; empty when none.
    Recordset GetForcastMoney(const QString& patientId, qint16 visitId);
    // The same amounts summed over every order, for a caller that needs only
    // the sums (the order list's money panel): no row is made for an order.
    // A line whose quantity, price or worth cannot be read (noted as a
    // stored value's failure, see platform/StoredValues.h) is left out of the
    // sums: they are those of the lines read.
    struct Forecast
    {
        Currency yc, yl, yx;
    };
    Forecast GetForcastTotals(const QString& patientId, qint16 visitId);

    // The record of order-sheet lines on paper (sheet type 0 long-term, 1
    // temporary), which continuation printing reads back.
    // Clears the patient visit's record of one sheet type.
    void orderprintdel(const QString& patientId, qint16& visitId, qint16 sheetType);
    // Adds one printed line; arguments 8 to 11 are the printing program's
    // constants, kept as sent.
    void OrderPrintAdd(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo,
                       const QString& orderText, const QString& printDate, const QString& sheetType,
                       float printMark, const QString& mark1, const QString& mark2,
                       const QString& mark3, qint16 lineNo);

    // A printed sheet is recorded by clearing the old record and adding every
    // line; a failure half-way must not leave the patient with a cleared or
    // half-written record. Between these two calls the members above share
    // one transaction; releasing the object without the commit rolls it back.
    void BeginPrintRecord();
    void CommitPrintRecord();

private:
    std::unique_ptr<Transaction> printRecord_;
};

// The in-patients a condition selects (where: " where p.<column> = ?" on
// inpadm.dbo.pats_in_hospital p), under every field name the patient
// lookups' callers read, so that every member that finds a patient by bed or
// by id shows him the same.
Recordset inPatientRows(const QString& where, const QVariantList& params);
