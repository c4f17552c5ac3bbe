#pragma once

#include "db/DemoHospital.h"

#include <QDateTime>
#include <QString>
#include <memory>

class SqliteConnection;

// The hospital-sized store the benchmarks read: the demo hospital built at a
// scale, once, into a folder that later runs reuse (a store is reused only
// when it was marked complete, so a build that was cut short is made anew).
namespace HospitalStore {

// Every store is dated from this moment, so two builds of one scale hold the
// same rows and a reused store answers the queries as a new one would.
QDateTime now();

// The scale NUVAREL_BENCH_SCALE asks for: "hospital" (the default: 1,000
// beds, 990 patients, 50,000 price items, 1,011 bill lines a patient, about
// 1,000,000 in all), "small" (a tenth of the beds and items, for a quick run)
// or four numbers "beds,patients,items,lines a patient".
DemoScale scale();
// One line that names the scale, for the report.
QString describe(const DemoScale& scale);

// A store whose price list holds 50,000 items of one class (200,000 in
// all) and little else: a pinyin keystroke over the longest class a
// hospital keeps.
DemoScale oneLongClass();

// A store of three patients with 100,000 bill lines each (and little else):
// the bill of a very long stay.
DemoScale oneLongBill();

// For the scale asked for, NUVAREL_BENCH_STORE when set; else a folder
// named after the scale under the build folder's bench/.
QString folder(const DemoScale& scale);

// Opens the store of the scale, building it first when the folder holds none
// (this takes a while at hospital scale; the time is printed).
std::shared_ptr<SqliteConnection> open(const DemoScale& scale);

// What a hospital's pharmacy and its examination and laboratory departments
// hold beyond the demo's few rows, sized by the beds: drugs with their stock
// lines in the western pharmacy (1.5 drugs a bed, one to three lines each),
// and for the last month examination reports (0.15 a bed a day) and
// laboratory samples (0.3 a bed a day, three results each, some in a
// warning range). Added to a store that lacks them, once; a store built
// before them is extended in place.
struct PharmacyRows
{
    int drugs = 0;
    int stockLines = 0;
    int examsPerDay = 0;
    int samplesPerDay = 0;
};
PharmacyRows pharmacyRows(const DemoScale& scale);
void ensurePharmacyRows(SqliteConnection& store, const DemoScale& scale);

}  // namespace HospitalStore
