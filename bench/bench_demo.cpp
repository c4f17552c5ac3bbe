// How long the demo hospital takes to build at scale, and how the bill-line
// reads that the fee windows make behave on a large store.

#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

DemoScale scaleOf(const benchmark::State& state)
{
    DemoScale s;
    s.patients = int(state.range(0));
    s.beds = s.patients + 10;
    s.billRowsPerPatient = int(state.range(1));
    s.priceItems = 2000;
    return s;
}

// Whole builds in memory, by `build`.
template <typename Build>
void timeBuild(benchmark::State& state, Build build)
{
    const DemoScale scale = scaleOf(state);
    for (auto _ : state) {
        auto c = SqliteConnection::openInMemory();
        build(*c, scale);
        benchmark::DoNotOptimize(c);
    }
    state.counters["bill_rows"] = double(scale.patients) * scale.billRowsPerPatient;
}

// Schema, then the demo.
void BM_BuildDemo(benchmark::State& state)
{
    timeBuild(state, [](Connection& c, const DemoScale& scale) {
        Schema::create(c);
        buildDemoHospital(c, kNow, scale);
    });
}
BENCHMARK(BM_BuildDemo)->Args({20, 0})->Args({20, 5000})->Args({200, 500})->Unit(benchmark::kMillisecond);

// As a new store gets it (createStore): tables, rows, then the indexes over
// the rows.
void BM_BuildNewStore(benchmark::State& state)
{
    timeBuild(state, [](Connection& c, const DemoScale& scale) {
        Schema::createFilled(c, [&scale](Connection& store) { buildDemoHospital(store, kNow, scale); });
    });
}
BENCHMARK(BM_BuildNewStore)->Args({20, 0})->Args({20, 5000})->Args({200, 500})->Unit(benchmark::kMillisecond);

// What a first start builds: the default demo (its own price list, no extra
// bill lines), tables, rows and indexes, in memory.
void BM_BuildFirstStore(benchmark::State& state)
{
    for (auto _ : state) {
        auto c = SqliteConnection::openInMemory();
        Schema::createFilled(*c, [](Connection& store) { buildDemoHospital(store, kNow); });
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_BuildFirstStore)->Unit(benchmark::kMillisecond);

// The same into a new store folder, as a first start opens it: built in its
// private folder, synced, moved in, marked and opened again, with the
// upgrade a start passes.
void BM_BuildFirstStoreInFolder(benchmark::State& state)
{
    QTemporaryDir parent;
    int n = 0;
    for (auto _ : state) {
        const QString folder = parent.filePath(QString::number(++n));
        auto c = StoreFolder::open(
            folder, [](Connection& store) {
                Schema::createFilled(store, [](Connection& s) { buildDemoHospital(s, kNow); });
            },
            {Schema::isOlder, Schema::upgrade});
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        c.reset();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFirstStoreInFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// A patient's bill lines of one week, as the fee query lists them.
void BM_BillLinesOfAWeek(benchmark::State& state)
{
    auto c = SqliteConnection::openInMemory();
    Schema::create(*c);
    buildDemoHospital(*c, kNow, scaleOf(state));
    qint64 rows = 0;
    for (auto _ : state) {
        Recordset rs = c->execute("SELECT * FROM inpbill.inp_bill_detail WHERE patient_id = ? AND visit_id = 1 "
                                  "AND billing_time BETWEEN ? AND ? ORDER BY item_no",
                                  {"P0007", "2024-02-20 00:00:00", "2024-02-26 23:59:59"});
        rows = rs.RecordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BillLinesOfAWeek)->Args({20, 5000})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
