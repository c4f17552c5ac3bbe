#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

#include <functional>

namespace RowShape {
class ShapedRow;
}

// The common-services dictionaries the program loads at start and the
// settings dialog lists: hospital configuration, departments and their wards,
// fee and price-item classes, frequencies and administration routes. Every
// member returns its rows in the order its readers show them, under the field
// names they read, with no Null where a reader would fail on one.

// Tarvello.HospitalConfige: the hospital's name and its money limits.
class HospitalConfige : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.HospitalConfige";
    QString progId() const override;

    // At most one row: Alert_Limit, Stop_Limit (Currency), Hospital.
    Recordset GetHospatelInformation();
    // Every row of the table as GetHospatelInformation shapes it, handed
    // over one at a time in its order: the first is the one it gives.
    void EachHospatelInformation(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Tarvello.Depts: the department dictionary.
class Depts : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.Depts";
    QString progId() const override;

    // Every department in code order: dept_name, Dept_Code, input_Code.
    Recordset FindAll();
    // The same rows handed over one at a time as project would shape them
    // (see RowShape::eachRow), for a loader that keeps entries of its own.
    void EachAll(const std::function<void(RowShape::ShapedRow& row)>& row);
    // The departments of one clinic attribute ("2" wards, "0" clinical
    // departments) in code order; same fields.
    Recordset FindByClinicattr(const QString& clinicAttr);
    // The departments whose input code begins with the typed text (letter
    // case and trailing blanks do not count), exact matches first, then in
    // code order; same fields.
    Recordset FindByInputcode(const QString& inputCode);
};

// Tarvello.DeptVsWard: which ward a department's patients lie in.
class DeptVsWard : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.DeptVsWard";
    QString progId() const override;

    // The department's ward: Ward_Code, Dept_Code; no row when it has none.
    Recordset FindByDeptCode(const QString& deptCode);
    // The ward's departments in code order: Dept_Code (as stored), Ward_Code.
    Recordset FindByWardCode(const QString& wardCode);
    // The rows of FindByWardCode handed over one at a time, in its order.
    void EachByWardCode(const QString& wardCode, const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Tarvello.InpClasses: in-patient fee classes in layout order.
class InpClasses : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.InpClasses";
    QString progId() const override;

    // fee_class_CODE, fee_class_name.
    Recordset Find();
    // The same rows handed over one at a time as project would shape them
    // (see RowShape::eachRow), for a loader that keeps entries of its own.
    void Each(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// The class families of the workload statistics, each in its list order.
// Tarvello.ReckItemClassDict: reckoning classes (核算项目): class_code, class_Name.
class ReckItemClassDict : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.ReckItemClassDict";
    QString progId() const override;
    Recordset Find();
};

// Tarvello.Subjects: accounting subjects (会计科目): Subj_Code, subj_name.
class Subjects : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.Subjects";
    QString progId() const override;
    Recordset FindAll();
};

// Tarvello.mrfeeclass: medical-record fee classes (病案首页类别):
// mr_fee_class_code, mr_fee_class_name.
class MrFeeClass : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.mrfeeclass";
    QString progId() const override;
    Recordset Find();
};

// Tarvello.OrderClass: the order classes in list order (the editors' class
// shortcut keys follow it).
class OrderClass : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.OrderClass";
    QString progId() const override;

    // order_class_Name.
    Recordset Find();
};

// Tarvello.PriceItems: price-item (charge) classes in hint order.
class PriceItems : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.PriceItems";
    QString progId() const override;

    // class_code, class_Name.
    Recordset FindAll();
    // The same rows handed over one at a time as project would shape them
    // (see RowShape::eachRow), for a loader that keeps entries of its own.
    void EachAll(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Tarvello.PerformFreq: frequencies in list order.
class PerformFreq : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.PerformFreq";
    QString progId() const override;

    // freq_desc, freq_counter, freq_interval (numbers), freq_interval_units.
    Recordset Find();
    // The same rows handed over one at a time as project would shape them
    // (see RowShape::eachRow), for a loader that keeps entries of its own.
    void Each(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Tarvello.Administration: administration routes in list order.
class Administration : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.Administration";
    QString progId() const override;

    // administration_name, administration_code, charge_item_class,
    // charge_item_code (empty when the route brings no charges).
    Recordset Find();
    // The same rows handed over one at a time as project would shape them
    // (see RowShape::eachRow), for a loader that keeps entries of its own.
    void Each(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Tarvello.PerformDefaultSchedule: the nurse's default execution times of a
// frequency given by a route.
class PerformDefaultSchedule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.PerformDefaultSchedule";
    QString progId() const override;

    // default_schedule of the frequency and route (texts as shown in their
    // boxes); no row when none is set.
    Recordset Find(const QString& frequency, const QString& administration);
};

// Whether a stored input code is found by what the user typed: the typed
// text, without its surrounding blanks, begins the code (case ignored). An
// empty typed text finds nothing. Shared by the department lookups so that
// both find the same rows.
bool inputCodeMatches(const QString& storedCode, const QString& typed);
// The rows of a dictionary whose input code (the field of that name) begins
// with the typed text, every field kept: exact matches first, then the
// others, each in the dictionary's order.
Recordset rowsByInputCode(Recordset all, const QString& field, const QString& typed);
