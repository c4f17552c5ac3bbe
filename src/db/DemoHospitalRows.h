#pragma once

#include <span>

// Shared between the demo hospital's source files; not for other users.
namespace DemoData {

// The rows of one table as text: columns "a, b"; rows one a line, fields
// separated by '|', each read as its column's type (an empty field is the
// empty text in a text column and Null in any other).
//
// Rows that hang on a patient (patientRows()) start with one more field,
// whom the row belongs to: a place in the roster (0 = P0001; the row is left
// out of a store with fewer patients) or "-" for a row that names no ward
// patient. Their fields may hold placeholders in braces, filled from that
// patient and the day the demo is dated:
//   {id} {name} {sex} {sexcode} (1 male, 2 female) {bed} {dept} {doctor}
//   {nurse} {diagnosis} {nursing} (class) {age} (years by the calendar year)
//   {birth} {admitted} and times (see below), stored as dates; "#format" after
//   one ({birth#yyyyMMdd}) writes it in that form instead.
//
// Times: "dN HH:mm" is N days before the demo's day at that clock time;
// "a+Nh" hours after admission; "op", "op-Nh" the operation (and hours
// before it).
struct FixedRows
{
    const char* table;
    const char* columns;
    const char* rows;
};

// Every table's rows that depend on nothing (DemoHospitalRows.cpp).
std::span<const FixedRows> fixedRows();
// Clinic items and their charges beyond those the price list gives, stored
// after them.
std::span<const FixedRows> laterClinicRows();

// Rows that name a patient (DemoHospitalPatientRows.cpp), stored once the
// patients are.
std::span<const FixedRows> patientRows();

// Texts that the patient builder reads (DemoHospitalPatientRows.cpp).
//
// Charge lines: "class:code:amount:size", size the item's 规格 (amount 1 and
// the services' "/" when left out; the size is the rest of the text, colons
// and all), separated by ", ".
//
// Orders, one a line: key|kind|class|code|text|start|status|frequency|
// lines|end|drug|schedule|billing|detail|xzyy, trailing fields optional.
//   key      whom: a roster place, "all", "others" (all but P0001),
//            "others-odd" (every second of them), "later-third" (from P0009
//            on, every third); a template's number in the templates' text
//   kind     L long-term, T temporary, + a sub-order of the order above it,
//            whose route, times, status and frequency it shares
//   code     an item code, or {nursing} / {diet}: the patient's own
//   text     empty: the item's name
//   start    a time as above; "+k" after a clock time adds the patient's
//            roster place in minutes (modulo 60)
//   lines    charge lines of one execution; stored as one day's quantity
//   end      "stop <time>" or "cancel <time>"; the time may be "s+Nh" or
//            "s+Nm", after the order's start
//   drug     "dosage unit dose-per-unit route" (a sub-order without route)
//   billing  empty: 1
struct PatientTexts
{
    // name|sex|birth|dept|charge type|nursing|condition|doctor|nurse|
    // diagnosis|diet|admitted|wanted valid money|settled|warning|minimum|
    // usable|operated
    const char* patients;
    const char* orders;
    const char* longStayOrders;
    const char* templateOrders;
    const char* billFillers;      // charge lines
    const char* chargeTemplates;  // template number|charge lines
    const char* clinicCharges;    // item code|charge lines
};
const PatientTexts& patientTexts();

}  // namespace DemoData
