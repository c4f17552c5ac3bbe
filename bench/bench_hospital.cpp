// The data paths the windows stand on, at hospital scale, each measured
// through the program's own functions beside the raw SQLite query of the same
// rows in the same run: the statements the function had SQLite run are
// recorded once and replayed through the C API on the same handle, reading
// every column of every row. Each iteration runs the function, then the raw
// query, so both see the same caches. The figures of the last run of every
// benchmark are printed as one table at the end (medians of the iterations).
//
// Start-up is measured as processes: nuvarel's first start (the store
// created) to its first window shown, beside a bare Qt window program, both
// offscreen with the same probe preloaded (shown_probe.cpp).

#include "HospitalStore.h"
#include "RawQuery.h"

#include "core/BedPatients.h"
#include "core/Dictionaries.h"
#include "core/ItemLookups.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "orders/windows/frmOrdersList.h"
#include "platform/FlexGrid.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "platform/MemoryUse.h"
#include "servers/PickerServices.h"
#include "servers/SQLExcute.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ------------------------------------------------------------ the summary

struct Figures {
    std::string path;
    double now = 0;      // seconds, median
    double raw = 0;      // seconds, median; 0 when there is no raw side
    double list = -1;    // the pick list's part of `now` (pinyin), seconds
    qint64 rows = -1;    // rows the function gave (-1: not a row count)
    qint64 rawRows = -1;
    std::string rawName = "raw query";
};

std::vector<Figures> gFigures;  // in the order the benchmarks first ran

void keep(Figures f)
{
    for (Figures& known : gFigures)
        if (known.path == f.path) {
            known = std::move(f);  // the last run of a benchmark is its final one
            return;
        }
    gFigures.push_back(std::move(f));
}

QString duration(double s)
{
    if (s <= 0)
        return QStringLiteral("-");
    if (s >= 0.1)
        return QStringLiteral("%1 s").arg(s, 0, 'f', 3);
    return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', s * 1e3 < 1 ? 3 : 2);
}

void printSummary(const DemoScale& scale)
{
    std::printf("\nNuvarel data paths, %s; %ld cores (nproc); medians\n\n",
                qPrintable(HospitalStore::describe(scale)), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("| path | now | raw query | ratio | of which pick list | rows |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Figures& f : gFigures) {
        const QString raw = f.raw > 0 ? (f.rawName == "raw query" ? duration(f.raw)
                                                                  : QString::fromStdString(f.rawName) + u' ' + duration(f.raw))
                                      : QStringLiteral("-");
        const QString ratio = f.raw > 0 ? QStringLiteral("%1x").arg(f.now / f.raw, 0, 'f', 1) : QStringLiteral("-");
        QString rows = QStringLiteral("-");
        if (f.rows >= 0)
            rows = f.rawRows >= 0 && f.rawRows != f.rows ? QStringLiteral("%1 (raw %2)").arg(f.rows).arg(f.rawRows)
                                                         : QString::number(f.rows);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", f.path.c_str(), qPrintable(duration(f.now)),
                    qPrintable(raw), qPrintable(ratio), qPrintable(f.list >= 0 ? duration(f.list) : QStringLiteral("-")),
                    qPrintable(rows));
    }
    std::fflush(stdout);
}

// ------------------------------------------------------------ the store and the program state

struct Bench {
    DemoScale scale;
    std::shared_ptr<SqliteConnection> store;
    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<UiRecorder> ui;
};
Bench* gBench = nullptr;

// The Qt pinyin pick list, shown offscreen and left without a choice: the
// lookup's time includes building the list and showing it, not a nurse's
// choosing. The time the list took is kept apart.
class ShownPickers final : public PickerServices
{
public:
    double lastList = 0;  // seconds spent in the last chooseEntry
    qint64 lastRows = 0;

    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) override
    {
        const auto start = Clock::now();
        {
            PinyinChoiceDialog dialog(title, entries);
            dialog.show();
            for (int i = 0; i < 1000 && !(dialog.windowHandle() && dialog.windowHandle()->isExposed()); ++i)
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();  // the paint that the exposure asked for
            dialog.hide();
        }
        lastList = seconds(Clock::now() - start);
        lastRows = qint64(entries->size());
        return std::nullopt;
    }
    std::optional<CodeChoice> chooseCode(Recordset&, const QString&, qint64) override { return std::nullopt; }
    std::optional<SpecChoice> chooseSpec(Recordset, const QString&) override { return std::nullopt; }
    std::optional<PhamStockChoice> choosePhamStock(Recordset&) override { return std::nullopt; }
};
ShownPickers gPickers;

// Runs a real function (which answers the rows it gave, or -1) and its
// recorded raw query alternately; `list` gives the pick list's part of the
// call just made, when there is one.
void measure(benchmark::State& state, const std::string& path, const std::function<qint64()>& real,
             const std::function<double()>& list = {})
{
    sqlite3* db = gBench->store->handle();
    gBench->ui->clear();
    try {
        real();  // warm: servers created, column lists cached, pages read
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!gBench->ui->shown.empty()) {
        state.SkipWithError(("the function reported: " + gBench->ui->lastText().toStdString()).c_str());
        return;
    }
    qint64 rows = 0;
    const std::vector<std::string> statements = RawQuery::record(db, [&] { rows = real(); });
    if (std::getenv("NUVAREL_BENCH_STATEMENTS")) {
        // Each statement the function sent with its own raw time (median of 21 replays).
        std::printf("%s:\n", path.c_str());
        for (const std::string& sql : statements) {
            std::vector<double> times;
            for (int i = 0; i < 21; ++i) {
                const auto s0 = Clock::now();
                RawQuery::replay(db, {sql});
                times.push_back(seconds(Clock::now() - s0));
            }
            std::printf("  %8.3f ms  %s\n", median(times) * 1e3, sql.c_str());
        }
    }
    std::vector<double> now, raw, listed;
    RawQuery::Read read;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = real();
        const auto t1 = Clock::now();
        read = RawQuery::replay(db, statements);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(read.checksum);
        now.push_back(seconds(t1 - t0));
        raw.push_back(seconds(t2 - t1));
        if (list)
            listed.push_back(list());
        state.SetIterationTime(now.back());
    }
    Figures f;
    f.path = path;
    f.now = median(now);
    f.raw = median(raw);
    f.list = list ? median(listed) : -1;
    f.rows = rows;
    f.rawRows = rows >= 0 ? read.rows : -1;
    state.counters["raw_ms"] = f.raw * 1e3;
    state.counters["ratio"] = f.raw > 0 ? f.now / f.raw : 0;
    state.counters["statements"] = double(statements.size());
    if (rows >= 0)
        state.counters["rows"] = double(rows);
    if (list)
        state.counters["list_ms"] = f.list * 1e3;
    keep(std::move(f));
}

// ------------------------------------------------------------ the rows

void BM_BedPatientList(benchmark::State& state)
{
    gSysParam.Ward_Code = Demo::WardCode;
    measure(state, "bed patient list", [] {
        GetPatWithBed();
        return qint64(gBedPatients.size()) - 1;  // entry 0 is the blank one
    });
}

// No server member reads a patient's bill lines yet: this is the statement a
// window's bill-line server would send (the patient's lines between two
// billing times, in line order) through the program's SQL server, and every
// field of every row read by name as a window fills its grid.
qint64 readBillLines(const QString& patientId, const QDateTime& from, const QDateTime& to)
{
    auto server = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
    Recordset rs = server->ExecuteSQLText(
        QStringLiteral("select * from inpbill.dbo.inp_bill_detail where patient_id = ? and visit_id = ?"
                       " and billing_time between ? and ? order by item_no"),
        {patientId, 1, from, to});
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.append(rs.FieldName(i));
    qint64 rows = 0;
    qint64 nulls = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++rows)
        for (const QString& name : names)
            nulls += rs.Fields(name).Value().isNull();
    benchmark::DoNotOptimize(nulls);
    return rows;
}

QString middlePatient()
{
    return QStringLiteral("P%1").arg(std::max(1, gBench->scale.patients / 2), 4, 10, QLatin1Char('0'));
}

// The order list loading the bed of the patient with a long stay's orders:
// the bed lookup with its header, discharge check and money panel, then the
// grid of all his orders as the type option 全部 lists them.
void BM_OrderListBed(benchmark::State& state)
{
    const QString patient = middlePatient();
    const QString bed = gBench->store
                            ->execute(QStringLiteral("select bed_no from inpadm.pats_in_hospital where patient_id = ?"),
                                      {patient})
                            .Fields(0)
                            .Value()
                            .toString();
    gLaunch.DeptCode = Demo::Dept1;
    frmOrdersList list;
    for (int i = 0; i < list.Comdept->count(); ++i)
        if (list.Comdept->itemText(i).startsWith(Demo::Dept1 + QLatin1Char('|')))
            list.Comdept->setCurrentIndex(i);
    measure(state, "order list: a bed whose patient has a long stay's orders (header, money panel, grid)", [&] {
        list.close();  // forgets the last bed, so the same bed loads again
        list.mskBedNo->setText(bed);
        bool cancel = false;
        list.mskBedNo_Validate(cancel);
        list.LoadOrders(2);
        return qint64(list.grdOrderList->Rows() - 1);
    });
}

void BM_BillLinesWeek(benchmark::State& state)
{
    const QDate today = HospitalStore::now().date();
    const QString patient = middlePatient();
    measure(state, "a patient's bill lines for a week", [&] {
        return readBillLines(patient, today.addDays(-7).startOfDay(), QDateTime(today.addDays(-1), QTime(23, 59, 59)));
    });
}

void BM_BillLinesWhole(benchmark::State& state)
{
    const QDate today = HospitalStore::now().date();
    const QString patient = middlePatient();
    measure(state, "a patient's whole bill", [&] {
        return readBillLines(patient, QDate(2000, 1, 1).startOfDay(), QDateTime(today, QTime(23, 59, 59)));
    });
}

// A generated 治疗 item (class E: every fourth generated item) half-way
// down the price list.
QString middleItemCode()
{
    const int n = std::max(2, gBench->scale.priceItems / 2 / 4 * 4 + 2);
    return QStringLiteral("X%1").arg(n, 5, 10, QLatin1Char('0'));
}

void BM_PriceItemByCode(benchmark::State& state)
{
    const QString code = middleItemCode();
    measure(state, "price item by code", [&] {
        PriceItemInfo item;
        if (GetPriceItemByCode(QStringLiteral("E"), code, item))
            throw std::runtime_error("price item not found");
        return qint64(1);
    });
}

// What start-up loads after the parameter record (the switches and the
// dictionaries), and the frequency and route tables the order windows load.
void BM_StartupDictionaries(benchmark::State& state)
{
    measure(state, "start-up dictionaries, all loaders", [] {
        GetGlobalSwitches();
        loadStartupDictionaries();
        LoadFreqAndAdministration();
        return qint64(-1);
    });
}

void BM_GetSysParam(benchmark::State& state)
{
    measure(state, "GetSysParam alone", [] {
        GetSysParam(gSysParam);
        return qint64(-1);
    });
}

// A nurse typing the input code of 治疗项目00122 letter by letter, then a
// part of its name.
const char* const kKeystrokes[] = {"z", "zl", "zlx", "zlxm", "zlxm0", "zlxm00", "zlxm001", "zlxm0012", "zlxm00122",
                                   "治疗项目0012"};

void BM_PinyinKeystroke(benchmark::State& state)
{
    const QString typed = QString::fromUtf8(kKeystrokes[state.range(0)]);
    measure(
        state, "pinyin lookup, \"" + typed.toStdString() + "\"",
        [&] {
            gPickers.lastList = 0;
            gPickers.lastRows = 1;
            InputItem item;
            InputPriceByPym(QStringLiteral("E"), typed, item);
            return gPickers.lastList > 0 ? gPickers.lastRows : qint64(item.ItemCode.isEmpty() ? 0 : 1);
        },
        [] { return gPickers.lastList; });
}

// ------------------------------------------------------------ processes

struct Started {
    double seconds = 0;
    QString shown;  // class and title of the first window, empty when none
    int status = -1;
};

// Starts program offscreen with the probe, with its own per-user folders
// under home, and waits until it ends (at its first window shown).
Started startUntilShown(const QString& program, const QString& home, const QStringList& extraEnv)
{
    const QString shownFile = QDir(home).filePath(QStringLiteral("shown.txt"));
    QFile::remove(shownFile);
    QStringList env;
    const QStringList replaced = {QStringLiteral("QT_QPA_PLATFORM="), QStringLiteral("LD_PRELOAD="),
                                  QStringLiteral("XDG_CONFIG_HOME="), QStringLiteral("XDG_DATA_HOME="),
                                  QStringLiteral("NUVAREL_BENCH_SHOWN="), QStringLiteral("NUVAREL_UNATTENDED=")};
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (std::none_of(replaced.begin(), replaced.end(), [&](const QString& r) { return entry.startsWith(r); }))
            env.append(entry);
    }
    env << QStringLiteral("QT_QPA_PLATFORM=offscreen") << QStringLiteral("LD_PRELOAD=" NUVAREL_SHOWN_PROBE)
        << QStringLiteral("XDG_CONFIG_HOME=") + QDir(home).filePath(QStringLiteral("config"))
        << QStringLiteral("XDG_DATA_HOME=") + QDir(home).filePath(QStringLiteral("data"))
        << QStringLiteral("NUVAREL_BENCH_SHOWN=") + shownFile << extraEnv;
    std::vector<QByteArray> envBytes;
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray path = QFile::encodeName(program);
    char* argv[] = {path.data(), nullptr};
    const QByteArray log = QFile::encodeName(QDir(home).filePath(QStringLiteral("output.txt")));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Started s;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        s.seconds = seconds(Clock::now() - t0);
        s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    QFile shown(shownFile);
    if (shown.open(QIODevice::ReadOnly))
        s.shown = QString::fromUtf8(shown.readAll()).trimmed();
    return s;
}

// first: every nuvarel start gets new per-user folders, so it builds its
// store; otherwise all starts share folders whose store the warm-up built.
void measureStart(benchmark::State& state, const std::string& path, bool first)
{
    const QString nuvarel = QStringLiteral(NUVAREL_PROGRAM);
    const QString bare = QStringLiteral(NUVAREL_BARE_WINDOW);
    const QStringList unattended = {QStringLiteral("NUVAREL_UNATTENDED=1")};
    QTemporaryDir shared;
    QTemporaryDir bareHome;
    auto fail = [&](const char* what, const Started& s, const QString& home) {
        QFile output(QDir(home).filePath(QStringLiteral("output.txt")));
        output.open(QIODevice::ReadOnly);
        state.SkipWithError(QStringLiteral("%1 showed no window (exit %2): %3")
                                .arg(QString::fromLatin1(what))
                                .arg(s.status)
                                .arg(QString::fromUtf8(output.readAll()).trimmed())
                                .toStdString()
                                .c_str());
    };
    // Warm-up: the page cache holds the programs and libraries, and the
    // shared folders get their store.
    if (const Started s = startUntilShown(nuvarel, shared.path(), unattended); s.shown.isEmpty())
        return fail("nuvarel", s, shared.path());
    if (const Started s = startUntilShown(bare, bareHome.path(), {}); s.shown.isEmpty())
        return fail("the bare window program", s, bareHome.path());

    std::vector<double> now, raw;
    QString shownNuvarel;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const QString home = first ? fresh.path() : shared.path();
        const Started n = startUntilShown(nuvarel, home, unattended);
        if (n.shown.isEmpty())
            return fail("nuvarel", n, home);
        const Started b = startUntilShown(bare, bareHome.path(), {});
        if (b.shown.isEmpty())
            return fail("the bare window program", b, bareHome.path());
        shownNuvarel = n.shown;
        now.push_back(n.seconds);
        raw.push_back(b.seconds);
        state.SetIterationTime(n.seconds);
    }
    Figures f;
    f.path = path + " (" + shownNuvarel.section(u'\t', 0, 0).toStdString() + ")";
    f.now = median(now);
    f.raw = median(raw);
    f.rawName = "bare Qt window";
    state.counters["bare_ms"] = f.raw * 1e3;
    state.counters["ratio"] = f.now / f.raw;
    keep(std::move(f));
}

void BM_FirstStart(benchmark::State& state)
{
    measureStart(state, "first start (store created), offscreen, to first window", true);
}

void BM_LaterStart(benchmark::State& state)
{
    measureStart(state, "later start (store present), offscreen, to first window", false);
}

void registerAll()
{
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("BedPatientList", BM_BedPatientList)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("BillLinesWeek", BM_BillLinesWeek)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("OrderListBed", BM_OrderListBed)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("BillLinesWhole", BM_BillLinesWhole)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("PriceItemByCode", BM_PriceItemByCode)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("StartupDictionaries", BM_StartupDictionaries)->UseManualTime()->Unit(ms);
    benchmark::RegisterBenchmark("GetSysParam", BM_GetSysParam)->UseManualTime()->Unit(ms);
    auto* pinyin = benchmark::RegisterBenchmark("PinyinKeystroke", BM_PinyinKeystroke)->UseManualTime()->Unit(ms);
    for (int i = 0; i < int(std::size(kKeystrokes)); ++i)
        pinyin->Arg(i);
    benchmark::RegisterBenchmark("FirstStart", BM_FirstStart)->UseManualTime()->Unit(ms)->Iterations(24);
    benchmark::RegisterBenchmark("LaterStart", BM_LaterStart)->UseManualTime()->Unit(ms)->Iterations(24);
}

QtMessageHandler gQtMessages = nullptr;

// The offscreen platform says this of every pick list shown.
void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (gQtMessages)
        gQtMessages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();  // as nuvarel's own start does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gQtMessages = qInstallMessageHandler(dropOffscreenNotes);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Bench bench;
    gBench = &bench;
    bench.scale = HospitalStore::scale();
    bench.store = HospitalStore::open(bench.scale);
    bench.settings = std::make_unique<QTemporaryDir>();
    setSettingsFolderForTests(bench.settings->path());
    // The settings of a ward's workstation.
    SaveSetting(programTitle(), QStringLiteral("病区"), QStringLiteral("Ward_Code"), Demo::WardCode);
    SaveSetting(programTitle(), QStringLiteral("病区"), QStringLiteral("Ward_Name"), Demo::WardName);
    SaveSetting(programTitle(), QStringLiteral("医嘱打印设置"), QStringLiteral("打印行数"), QStringLiteral("28"));
    SaveSetting(programTitle(), QStringLiteral("setting"), QStringLiteral("WestCode"), Demo::WestPharmacy);
    SaveSetting(programTitle(), QStringLiteral("Setting"), QStringLiteral("PPaperHeight"), QStringLiteral("210"));
    ensureServersRegistered();
    Database::install(bench.store);
    bench.ui = std::make_unique<UiRecorder>();
    PickerServices::install(&gPickers);

    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary(bench.scale);

    PickerServices::install(nullptr);
    bench.ui.reset();
    Database::install(nullptr);
    return 0;
}
