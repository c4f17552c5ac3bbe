// The data paths the windows stand on, at hospital scale, each measured
// through the program's own functions beside the raw SQLite query of the same
// rows in the same run. The statements the function had SQLite run are
// recorded once; the raw side prepares them once on the same handle and per
// call resets, steps and reads them, reading the columns the program reads
// (a second column gives the statements prepared anew on every call, every
// column read). Each iteration runs the function, then the raw sides, so all
// see the same caches. A row that writes PDF has more raw work than its
// statements: its raw side also draws the program's pages, recorded once,
// with plain QPainter calls into a PDF file (RawPdf.h); a row that shows a
// pick list likewise shows the rows its statements read in a bare Qt list
// (BarePickList.h); a row that reads files beside the store (the settings
// file) has its raw side read them too, with plain system calls
// (RawFiles.h). The figures of the last run of every benchmark are
// printed as tables at the end (medians of the iterations; a ratio is the
// median of the ratios of the turns, see pairedRatio).
//
// A nurse meets every path as the first call in a new process: every row is
// also measured so, this program starting itself once per sample with the
// row and the side to run (--first-call), beside the raw statements run first
// in a process of the same start-up. Both children make the row ready alike
// (its window built, its setting chosen) and load the same files, so only
// the timed part differs. NUVAREL_BENCH_KEEP_FIRST_CALLS keeps the files
// the children read, so that one child can be run again by hand: under
// callgrind (NUVAREL_BENCH_FAULTS; either side, so that the two calls'
// instructions can be set side by side) or `perf record`
// (NUVAREL_BENCH_PERF_CONTROL, see PerfWindow); bench/first-call-profile
// does both for a row, many children of each side in turns, and splits
// their time by the library that spent it.
//
// Tasks are measured as processes, to the window shown with what the task
// shows: nuvarel's first start (the store created) to its main menu, and a
// window opened by its command line (the order list of a bed, the charge
// sheet and the fee detail query of the patient with 100,000 bill lines,
// the nurse's keys and clicks taken by the unattended probe) to its list
// painted with the patient's rows, each beside a yardstick program (a plain
// Qt program that shows the main menu's window with its texts in the
// program's interface face; one that runs the task's statements raw and
// shows their rows in a table view), offscreen
// and on an X server (Xvfb with a session bus) that the bench starts, with
// the same probe preloaded into both (shown_probe.cpp). The peak memory of
// each is its resident high-water mark, which the probe reports. The starts
// to the menu also run a bare Qt window without any text in turn, the
// yardstick before the menu's texts were drawn, so its figures stay in view.
// The two sides take turns to start first; a task's ratios are the medians
// of its turns' ratios, as the rows' are.

#include "HospitalBench.h"

#include "BarePickList.h"
#include "HospitalStore.h"
#include "QtSqlPeer.h"
#include "RawFiles.h"

#include "core/LoginIni.h"
#include "db/DemoHospital.h"
#include "db/SqliteConnection.h"
#include "orders/OrderListRules.h"
#include "pharmacy/CriticalValues.h"
#include "platform/ProgramStyle.h"
#include "platform/Fonts.h"
#include "platform/MemoryUse.h"
#include "platform/QtPluginFolders.h"
#include "platform/QtTranslation.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/PickerServices.h"
#include "order_rules/TemplateOrderList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace HospitalBench {

Bench* gBench = nullptr;

RowStore::RowStore(const Row& row)
{
    if (row.longClass && !gBench->longClass)
        gBench->longClass = HospitalStore::open(HospitalStore::oneLongClass());
    if (row.longBill && !gBench->longBill)
        gBench->longBill = HospitalStore::open(HospitalStore::oneLongBill());
    store_ = row.longClass ? gBench->longClass : row.longBill ? gBench->longBill : gBench->store;
    Database::install(store_);
}

RowStore::~RowStore()
{
    Database::install(gBench->store);
}

sqlite3* RowStore::handle() const
{
    return store_->handle();
}

QString RowStore::folder() const
{
    return store_->folder();
}

RawQuery::Read rawRun(RawQuery::Prepared& prepared, const Row& row)
{
    if (row.keep)
        return row.keep(prepared);
    return row.keepsNoRows ? prepared.run() : prepared.runKept();
}

// A nurse typing the input code of 治疗项目00122 letter by letter, then a
// part of its name.
const char* const kKeystrokes[] = {"z", "zl", "zlx", "zlxm", "zlxm0", "zlxm00", "zlxm001", "zlxm0012", "zlxm00122",
                                   "治疗项目0012"};
// The same over the class of 50,000 items: 治疗项目100002, half-way down it.
const char* const kLongClassKeystrokes[] = {"z",      "zl",      "zlx",      "zlxm",      "zlxm1",
                                            "zlxm10", "zlxm100", "zlxm1000", "zlxm10000", "zlxm100002"};

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = [] {
        std::vector<Row> r = {
            {"BedPatientList", "bed patient list", bedPatientList, {}},
            {"BillLinesWeek", "a patient's bill lines for a week", [] { return billLines(7); }, billLineFields(),
             false, false, {}, false, false, keepBillLines},
            {"OrderListBed", "order list: a bed whose patient has a long stay's orders (header, money panel, grid)",
             orderListBed, OrderList::gridFields()},
            {"OrderSheetQuery", "order sheets: the same bed's patient and his long-term sheet's lines (header, grid)",
             orderSheetQuery, {}},
            {"BillLinesWhole", "a patient's whole bill", [] { return billLines(0); }, billLineFields(), false,
             false, {}, false, false, keepBillLines},
            {"SetBillLinesWeek", "a patient's bill lines for a week as a set, every field by name (QtSql yardstick)",
             [] { return billLinesAsSet(7); }, {}, false, false, {}, false, false, {}, true},
            {"SetBillLinesWhole", "a patient's whole bill as a set, every field by name (QtSql yardstick)",
             [] { return billLinesAsSet(0); }, {}, false, false, {}, false, false, {}, true},
            {"FeeDetailWhole", "fee detail query: a patient's whole bill in the grid",
             [] { return feeDetailWhole(middlePatient()); }, billLineFields(), false, false, {}, false, false,
             keepBillLines},
            {"FeeDetailLongBill", "fee detail query: 100,000 bill lines of a patient in the grid",
             [] { return feeDetailWhole(QStringLiteral("P0001")); }, billLineFields(), false, true, {}, false, false,
             keepBillLines},
            {"WorkloadMonth", "workload table: a department's month (statistics, receipts, table)", workloadMonth, {},
             false, false, {}, false, true},
            {"PriceItemByCode", "price item by code", priceItemByCode, {}},
            {"ChargeSheetDetails", "charge sheet: 100,000 bill lines, details with subtotals",
             [] { return chargeSheetQuery(false); }, billLineFields(), false, true, {}, false, false, keepBillLines},
            {"ChargeSheetSummary", "charge sheet: 100,000 bill lines, class summary",
             [] { return chargeSheetQuery(true); }, {}, false, true},
            {"ChargeSheetSave", "charge sheet: saving 20 typed rows (each checked, sent, stored)", chargeSheetSave,
             {}, false, false, {}, false, true},
            {"StartupDictionaries", "start-up dictionaries, all loaders", startupDictionaries, {}},
            {"GetSysParam", "GetSysParam alone", getSysParam, {}},
            {"ChargeTemplateTree", "charge-sheet templates: a ward's 300 templates and a 60-item template's grid",
             chargeTemplateTree, {}},
            {"FeeListWeek", "fee list: item lines of 50 patients for a week", feeListWeek, {}},
            {"FeeDetailListPdf", "fee list: the longest bill's detail list laid out and written to PDF (rows: pages)",
             feeDetailListPdf, {}},
            {"StockQuery", "drug stock query, every drug of a pharmacy (lines, totals)", stockQuery, {}},
            {"CriticalValuesMonth", "critical values: a month of examination reports",
             [] { return criticalValuesMonth(false); }, CriticalValues::examFields()},
            {"CriticalValuesLabMonth", "critical values: a month of laboratory results",
             [] { return criticalValuesMonth(true); }, {}, false, false, labMonthStatement},
            {"TemplateList", "the ward's 300 order templates listed", templateList, {}},
            {"TemplateOrders", "a template's 100 orders listed", templateOrders, TemplateList::gridFields()},
            {"TemplateImport", "template import: 30 orders (sub-orders, charge lines) for the 2,000-order patient",
             templateImport, {}},
        };
        struct Typing {
            std::string name;
            std::string path;
            std::vector<const char*> keystrokes;
            bool longClass;
        };
        const Typing typings[] = {
            {"PinyinKeystroke", "pinyin lookup, ", {std::begin(kKeystrokes), std::end(kKeystrokes)}, false},
            {"PinyinKeystrokeLongClass", "pinyin lookup, 50,000 items of one class, ",
             {std::begin(kLongClassKeystrokes), std::end(kLongClassKeystrokes)}, true},
        };
        for (const bool everyMatch : {false, true})
            for (const Typing& t : typings)
                for (size_t i = 0; i < t.keystrokes.size(); ++i) {
                    const QString typed = QString::fromUtf8(t.keystrokes[i]);
                    r.push_back({t.name + (everyMatch ? "EveryMatch/" : "/") + std::to_string(i),
                                 t.path + "\"" + typed.toStdString() + "\"" + (everyMatch ? ", every match read" : ""),
                                 [typed, everyMatch] { return pinyinKeystroke(typed, everyMatch); },
                                 BarePickList::columns(), t.longClass, false, {}, true});
                }
        return r;
    }();
    return all;
}

const Row* rowNamed(const QString& name)
{
    for (const Row& r : rows())
        if (QString::fromStdString(r.name) == name)
            return &r;
    return nullptr;
}

QString listedFault(const BarePickList& bare, const std::vector<std::array<QString, 3>>& listed)
{
    if (bare.rows() != qint64(listed.size()))
        return QStringLiteral("the bare list holds %1 rows, the program listed %2").arg(bare.rows()).arg(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (bare.text(qint64(i), c) != listed[i][size_t(c)])
                return QStringLiteral("the bare list's row %1 is not the program's: %2").arg(i).arg(listed[i][1]);
    return QString();
}

void measure(benchmark::State& state, const Row& row)
{
    const RowStore store(row);
    sqlite3* db = store.handle();
    gBench->ui->clear();
    Call call;
    try {
        call = row.make();
        call.run();  // warm: servers created, column lists cached, pages read
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!gBench->ui->shown.empty()) {
        state.SkipWithError(("the function reported: " + gBench->ui->lastText().toStdString()).c_str());
        return;
    }
    qint64 rows = 0;
    std::vector<std::string> statements;
    if (row.sentElsewhere) {
        rows = call.run();
        statements = RawQuery::record(db, row.sentElsewhere);
    } else {
        gPickers.keepListed = true;
        statements = (row.asStepped ? RawQuery::recordAsStepped : RawQuery::record)(db, [&] { rows = call.run(); });
        gPickers.keepListed = false;
    }
    if (std::getenv("NUVAREL_BENCH_STATEMENTS")) {
        // Each statement the function sent with its own raw time (median of 21 replays).
        std::printf("%s:\n", row.path.c_str());
        for (const std::string& sql : statements) {
            RawQuery::Prepared one(db, {sql}, row.columns);
            std::vector<double> times;
            for (int i = 0; i < 21; ++i) {
                const auto s0 = Clock::now();
                one.run();
                times.push_back(seconds(Clock::now() - s0));
            }
            std::printf("  %8.3f ms  %s\n", median(times) * 1e3, sql.c_str());
        }
    }
    RawQuery::Prepared prepared(db, statements, row.columns);
    rawRun(prepared, row);
    // A call that reads a set and takes its fields by name: its yardstick
    // reads the same statements through QtSql.
    std::unique_ptr<QtSqlPeer> peer;
    if (row.qtSqlPeer) {
        peer = std::make_unique<QtSqlPeer>(store.folder());
        if (!peer->prepare(statements) || peer->run().rows < 0) {
            state.SkipWithError(("the QtSql yardstick: " + peer->fault().toStdString()).c_str());
            return;
        }
    }
    // A call that writes PDF: the raw side draws its pages too, into a file
    // of its own.
    RawPdf::Pages pages;
    QTemporaryDir rawFolder;
    const QString rawPdf = rawFolder.filePath(QStringLiteral("raw.pdf"));
    if (call.pages) {
        try {
            pages = call.pages();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        if (!RawPdf::write(pages, rawPdf)) {
            state.SkipWithError("the raw side's PDF was not written");
            return;
        }
    }
    // A call that showed a pick list: the raw side shows the rows its
    // statements read in a bare list of its own, which must list what the
    // program's listed.
    std::unique_ptr<BarePickList> bare;
    if (call.list && call.list() > 0) {
        bare = std::make_unique<BarePickList>(gPickers.lastTitle, waitExposed);
        bare->read(prepared);
        if (const QString fault = listedFault(*bare, gPickers.listed); !fault.isEmpty()) {
            state.SkipWithError(fault.toStdString().c_str());
            return;
        }
        bare->show();
    }
    gPickers.listed.clear();
    // A call that reads files beside the store: the raw side reads them too.
    RawFiles files(call.files ? call.files() : QStringList());
    if (!files.empty() && files.read() < 0) {
        state.SkipWithError("the raw side could not read the call's files");
        return;
    }
    std::vector<double> now, raw, rawEachCall, listed, rawRead;
    RawQuery::Read read;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rows = call.run();
        const auto t1 = Clock::now();
        read = bare ? bare->read(prepared) : peer ? peer->run() : rawRun(prepared, row);
        const auto t2 = Clock::now();
        if (!pages.empty())
            RawPdf::write(pages, rawPdf);
        if (bare)
            bare->show();
        if (!files.empty())
            benchmark::DoNotOptimize(files.read());
        const auto t2b = Clock::now();
        benchmark::DoNotOptimize(RawQuery::replay(db, statements).checksum);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(read.checksum);
        now.push_back(seconds(t1 - t0));
        raw.push_back(seconds(t2b - t1));
        rawRead.push_back(seconds(t2 - t1));
        rawEachCall.push_back(seconds(t3 - t2b));
        if (call.list)
            listed.push_back(call.list());
        state.SetIterationTime(now.back());
    }
    Figures f;
    f.path = row.path;
    f.now = median(now);
    f.raw = median(raw);
    f.rawEachCall = median(rawEachCall);
    f.ratioNow = pairedRatio(now, raw);
    f.list = call.list ? median(listed) : -1;
    f.rows = rows;
    f.rawRows = rows >= 0 ? read.rows : -1;
    f.row = &row;
    f.qtSql = row.qtSqlPeer;
    f.statements = statements;
    if (!pages.empty() || bare || !files.empty()) {
        f.rawRead = median(rawRead);
        f.ratioRead = pairedRatio(now, rawRead);
        f.files = call.files ? call.files() : QStringList();
        f.pages = std::move(pages);
        f.pickList = bare ? gPickers.lastTitle : QString();
        state.counters["raw_read_ms"] = f.rawRead * 1e3;
    }
    state.counters["raw_ms"] = f.raw * 1e3;
    state.counters["ratio"] = f.ratioNow;
    state.counters["statements"] = double(statements.size());
    if (rows >= 0)
        state.counters["rows"] = double(rows);
    if (call.list)
        state.counters["list_ms"] = f.list * 1e3;
    keepIn<Figures>(gFigures, std::move(f), [&](const Figures& known) { return known.path == row.path; });
}

void registerAll()
{
    const auto ms = benchmark::kMillisecond;
    for (const Row& row : rows())
        benchmark::RegisterBenchmark(row.name.c_str(), [&row](benchmark::State& state) { measure(state, row); })
            ->UseManualTime()
            ->Unit(ms);
    for (const bool continuation : {false, true})
        benchmark::RegisterBenchmark(continuation ? "OrderSheetContinuedLastPage" : "OrderSheetPdf",
                                     [continuation](benchmark::State& state) { measureOrderSheet(state, continuation); })
            ->UseManualTime()
            ->Unit(ms);
    registerDateReaders();
    registerTasks();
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

int run(int argc, char** argv)
{
    // As nuvarel's own start does.
    keepFreedMemoryForReuse();
    getloadavg(gRun.loadAtStart, 3);
    // The bench's own options, taken out before Qt and Google Benchmark read
    // the rest; the benchmark options are kept for the run on X.
    {
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            if (arg.startsWith(QLatin1String("--markdown=")))
                gRun.markdown = arg.section(u'=', 1);
            else if (arg.startsWith(QLatin1String("--figures=")))
                gRun.figures = arg.section(u'=', 1);
            else {
                if (arg.startsWith(QLatin1String("--benchmark_")))
                    gRun.benchmarkFlags.append(arg);
                argv[kept++] = argv[i];
            }
        }
        argc = kept;
        argv[argc] = nullptr;
    }
    if (qEnvironmentVariable("NUVAREL_BENCH_SCREEN") == QLatin1String("x") && !onX()) {
        const XDisplay& x = XDisplay::instance();
        if (!x.ok()) {
            std::fprintf(stderr, "no X server (Xvfb) or no session bus (dbus-daemon)\n");
            return 1;
        }
        for (const QString& entry : x.environment())
            qputenv(qPrintable(entry.section(u'=', 0, 0)), entry.section(u'=', 1).toLocal8Bit());
    } else if (!onX()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    gQtMessages = qInstallMessageHandler(dropOffscreenNotes);
    // Qt's plugins, style, own texts and fonts as nuvarel's start sets them
    // up: a pick list shows the buttons a nurse sees.
    keepQtPluginsToTrustedFolders();
    QApplication app(argc, argv);
    installProgramStyle();
    installQtChineseTranslation(app);
    installFontSubstitutions();
    installInterfaceFont();
    gSelf = QCoreApplication::applicationFilePath();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--record-task"))
        return recordTask(args[2], args[3], args[4]);
    const bool firstCall = args.size() == 5 && args[1] == QLatin1String("--first-call");
    if (!firstCall) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
    }

    Bench bench;
    gBench = &bench;
    bench.scale = HospitalStore::scale();
    bench.store = HospitalStore::open(bench.scale);
    // Once, by the run itself: a first call's process must find the store's
    // pages as cold as a nurse's first query does.
    if (!firstCall)
        HospitalStore::ensurePharmacyRows(*bench.store, bench.scale);
    bench.settings = std::make_unique<QTemporaryDir>();
    setSettingsFolderForTests(bench.settings->path());
    // The laboratory database over the direct connection: the bench store's own.
    {
        const QString ini = QDir(bench.settings->path()).filePath(QStringLiteral("QXLOGIN.ini"));
        QFile file(ini);
        // Only its owner may write it, whatever the umask, or it is refused.
        if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            file.write("SQLS=(EMBEDDED)\nSQLDB=lab_db\n");
        setSystemLoginIniPathForTests(ini);
    }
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

    int rc = 0;
    if (firstCall) {
        rc = runFirstCall(args[2], args[3], args[4]);
    } else {
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        measureFirstCalls();
        if (!gRun.figures.isEmpty()) {
            writeFigures(gRun.figures);
        } else {
            if (!onX())
                measurePickListsOnX();
            printSummary(bench.scale);
        }
    }

    PickerServices::install(nullptr);
    bench.ui.reset();
    Database::install(nullptr);
    return rc;
}

}  // namespace HospitalBench

int main(int argc, char** argv)
{
    return HospitalBench::run(argc, argv);
}
