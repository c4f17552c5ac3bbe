// What start-up costs before the first window shows: the parameter record,
// the switches and the dictionaries, on a hospital-sized store.

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/SettingsStore.h"
#include "servers/CreateObject.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A fixed clock, so the demo hospital built from it has the same contents on every run.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

void BM_StartupLoads(benchmark::State& state)
{
    QTemporaryDir settings;
    setSettingsFolderForTests(settings.path());
    ensureServersRegistered();
    auto store = SqliteConnection::openInMemory();
    Schema::create(*store);
    DemoScale scale;
    // The two benchmark arguments size the store: Args({400, 5000}) gives 400 patients, 410 beds
    // and 5000 price items.
    scale.patients = int(state.range(0));
    scale.beds = scale.patients + 10;
    scale.priceItems = int(state.range(1));
    buildDemoHospital(*store, kNow, scale);
    Database::install(store);
    // Only these loads are timed; building the store above is done once per benchmark case,
    // outside the loop.
    for (auto _ : state) {
        GetSysParam(gSysParam);
        GetGlobalSwitches();
        InitDeptArray();
        GetInpClasses();
        GetPriceItems();
        LoadMaterialSuppliers();
        LoadPhamSuppliers();
        LoadChargeTypes();
        LoadFreqAndAdministration();
    }
    // Uninstalled before `store` and the temporary settings folder go out of scope at the end of
    // the function.
    Database::install(nullptr);
}
BENCHMARK(BM_StartupLoads)->Args({20, 0})->Args({400, 5000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, so it starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
