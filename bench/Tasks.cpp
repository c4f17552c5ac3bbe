// The tasks: nuvarel started to its window shown with what the task shows,
// beside a yardstick program.

#include "HospitalBench.h"

#include "BuildPaths.h"
#include "HospitalStore.h"
#include "WindowPlan.h"

#include "app/UnattendedProbe.h"
#include "charges/windows/ChargesWindows.h"
#include "core/Startup.h"
#include "db/SqliteConnection.h"
#include "orders/OrderListRules.h"
#include "orders/windows/OrdersWindows.h"
#include "queries/windows/QueriesWindows.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace HospitalBench {

enum class Screen { Offscreen, X };

// A start to the main menu, or a window opened by its command line to its
// list painted with the patient's rows.
struct Task {
    std::string name;
    std::string path;
    enum Kind { FirstStart, LaterStart, List } kind;
    // The store a list task reads: the demo store its own first start
    // built, the bench store (the patient with the long stay's orders) or
    // the store of 100,000 bill lines a patient (P0001).
    enum Store { DemoStore, BenchStore, LongBillStore } store = DemoStore;
    // The command line and the nurse's keys and clicks once the window is
    // shown (NUVAREL_UNATTENDED_CLICK), each with the patient's bed for
    // "<bed>".
    QString commandLine = {};
    QString steps = {};
    // The list's object name, and the fields it shows, which the yardstick
    // reads.
    QString view = {};
    QStringList columns = {};
};

const std::vector<Task>& tasks()
{
    // The whole stay: the start date's year typed (查询时间), then 查询[&Q].
    const QString wholeStayQueried = QStringLiteral("key:Alt+T,type:2000,key:Alt+Q");
    static const std::vector<Task> all = {
        {"FirstStart", "first start (store created) to the main menu", Task::FirstStart},
        {"LaterStart", "later start (store present) to the main menu", Task::LaterStart},
        {"OrderListBed01", "order list of bed 01 (demo store) to its orders painted", Task::List, Task::DemoStore,
         Demo::Dept1 + QStringLiteral(",病人医嘱,周敏,<bed>,"), {}, QStringLiteral("grdOrderList"),
         OrderList::gridFields()},
        {"OrderListLongStay",
         "order list of the patient with " + std::to_string(HospitalStore::scale().ordersOfMiddlePatient) +
             " orders (bench store) to its orders painted",
         Task::List, Task::BenchStore, Demo::Dept1 + QStringLiteral(",病人医嘱,周敏,<bed>,"), {},
         QStringLiteral("grdOrderList"), OrderList::gridFields()},
        {"ChargeSheetTask",
         "charge sheet of the patient with 100,000 bill lines (long-list store) to its details with subtotals "
         "painted",
         Task::List, Task::LongBillStore, Demo::Dept1 + QStringLiteral(",计价单,<bed>,周敏,"), wholeStayQueried,
         QStringLiteral("grdCosts"), billLineFields()},
        {"FeeDetailTask", "fee detail query of the patient with 100,000 bill lines (long-list store) to its grid painted",
         Task::List, Task::LongBillStore, Demo::Dept1 + QStringLiteral(",病人费用明细查询,"),
         QStringLiteral("click:mskBedNo,type:<bed>,key:Return,") + wholeStayQueried, QStringLiteral("grdCosts"),
         billLineFields()},
    };
    return all;
}

QStringList homeEnvironment(const QString& home)
{
    return {QStringLiteral("XDG_CONFIG_HOME=") + QDir(home).filePath(QStringLiteral("config")),
            QStringLiteral("XDG_DATA_HOME=") + QDir(home).filePath(QStringLiteral("data"))};
}

// A program of a task, started with its own per-user folders under home.
struct Side {
    QString program;
    QStringList args;
    QStringList env;
};

struct Started {
    Child child;
    QString shown;  // class and title of the window shown, empty when none
    double peakKb = 0;
};

// Starts the side with the probe preloaded and waits until it ends (at its
// window shown).
Started startUntilShown(const Side& side, const QString& home)
{
    const QString shownFile = QDir(home).filePath(QStringLiteral("shown.txt"));
    QFile::remove(shownFile);
    Started s;
    s.child = runChild(QStringList{side.program} + side.args,
                       side.env + homeEnvironment(home) +
                           QStringList{QStringLiteral("LD_PRELOAD=") + QString::fromUtf8(BuildPaths::shownProbe),
                                       QStringLiteral("NUVAREL_BENCH_SHOWN=") + shownFile},
                       QDir(home).filePath(QStringLiteral("output.txt")));
    QFile shown(shownFile);
    if (s.child.status == 0 && shown.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(shown.readAll()).trimmed().split(u'\n');
        s.shown = lines.value(0);
        s.peakKb = lines.value(1).toDouble();
    }
    return s;
}

// Until the steps of NUVAREL_UNATTENDED_CLICK have run: a chain of timers
// beside the steps' own, each link set going when the one before fires and
// later than the step beside it, so the last fires after the last step.
void waitForUnattendedSteps()
{
    const qsizetype steps =
        qEnvironmentVariable("NUVAREL_UNATTENDED_CLICK").split(QLatin1Char(','), Qt::SkipEmptyParts).size();
    QEventLoop loop;
    std::function<void(qsizetype)> link = [&](qsizetype left) {
        QTimer::singleShot(left == steps ? 0 : 2 * unattendedStepPauseMs, &loop, [&, left] {
            if (left == 0)
                loop.quit();
            else
                link(left - 1);
        });
    };
    link(steps);
    loop.exec();
}

// Where a task's recording keeps its window's plan, beside its statements.
QString planFile(const QString& statementsFile)
{
    return statementsFile + QStringLiteral(".window");
}

// In a child, with the per-user folders of a task's home: start-up as
// nuvarel runs it on the command line, then the nurse's steps as the
// unattended probe takes them (NUVAREL_UNATTENDED_CLICK), which lists the
// patient's rows in the list named `view`; the statements SQLite ran go to
// `file`, the rows the list then shows to standard output.
int recordTask(const QString& commandLine, const QString& view, const QString& file)
{
    UiRecorder ui;
    Database::setStoreCreator([](Connection& c) { createStore(c); });
    ensureServersRegistered();
    // The windows of the tasks' command lines.
    registerOrdersWindows();
    registerChargesWindows();
    registerQueriesWindows();
    sqlite3* db = nullptr;
    try {
        db = dynamic_cast<SqliteConnection&>(Database::connection()).handle();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the store: %s\n", e.what());
        return 1;
    }
    int rc = 0;
    const std::vector<std::string> statements = RawQuery::record(db, [&] {
        rc = runStartup(commandLine);
        QCoreApplication::processEvents();
        if (rc == 0) {
            runUnattendedProbe(finishStartup);
            waitForUnattendedSteps();
        }
    });
    for (const UiRecorder::Shown& shown : ui.shown)
        std::fprintf(stderr, "shown: %s\n", qPrintable(shown.text));
    FlexGrid* grid = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !grid)
            grid = w->findChild<FlexGrid*>(view);
    if (rc != 0 || !grid || grid->Rows() < 2) {
        std::fprintf(stderr, "start-up (exit %d) and the steps showed no %s with rows\n", rc, qPrintable(view));
        return 1;
    }
    RawQuery::save(file, statements);
    // The window as the nurse has it, for the yardstick's plain copy of it,
    // which must hold the same controls.
    const QJsonObject plan = WindowPlan::describe(grid->window(), view);
    {
        const WindowPlan::Built copy = WindowPlan::build(plan, view);
        const std::unique_ptr<QWidget> owned(copy.window);
        const QString wanted = WindowPlan::controls(plan);
        const QString made = WindowPlan::controls(WindowPlan::describe(copy.window, view));
        if (made != wanted || !copy.list) {
            std::fprintf(stderr, "the plain copy of the window does not hold its controls:\n%s\nbut:\n%s\n",
                         qPrintable(wanted), qPrintable(made));
            return 1;
        }
    }
    if (!WindowPlan::save(planFile(file), plan)) {
        std::fprintf(stderr, "the window's plan could not be written to %s\n", qPrintable(planFile(file)));
        return 1;
    }
    std::printf("%d\n", grid->Rows() - 1);
    std::fflush(stdout);
    return 0;
}

void writeSetting(const QString& home, const QString& section, const QString& key, const QString& value)
{
    const QString folder = QDir(home).filePath(QStringLiteral("config/Nuvarel"));
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("Nuvarel.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QStringLiteral("[%1]\n%2=%3\n").arg(section, key, value).toUtf8());
}

void measureTask(benchmark::State& state, const Task& task, Screen screen)
{
    QStringList screenEnv{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    if (screen == Screen::X) {
        const XDisplay& x = XDisplay::instance();
        if (!x.ok()) {
            state.SkipWithError("no X server (Xvfb) or no session bus (dbus-daemon)");
            return;
        }
        screenEnv = x.environment();
    }
    QTemporaryDir shared;
    QTemporaryDir bareHome;
    auto fail = [&](const QString& what, const Started& s, const QString& home) {
        state.SkipWithError(QStringLiteral("%1 showed no window (exit %2): %3")
                                .arg(what)
                                .arg(s.child.status)
                                .arg(lastLines(QDir(home).filePath(QStringLiteral("output.txt"))))
                                .toStdString()
                                .c_str());
    };
    const bool list = task.kind == Task::List;
    const bool ownStore = !list || task.store == Task::DemoStore;
    // The long-list store is built on first use, as its rows build it.
    if (task.store == Task::LongBillStore && !gBench->longBill)
        gBench->longBill = HospitalStore::open(HospitalStore::oneLongBill());
    const QString storeFolder =
        task.store == Task::BenchStore      ? HospitalStore::folder(gBench->scale)
        : task.store == Task::LongBillStore ? HospitalStore::folder(HospitalStore::oneLongBill())
                                            : QDir(shared.path()).filePath(QStringLiteral("data/Nuvarel/store"));
    if (!ownStore)
        writeSetting(shared.path(), QStringLiteral("数据库"), QStringLiteral("连接"), storeFolder);

    Side nuvarel{QString::fromUtf8(BuildPaths::nuvarelProgram), {}, screenEnv + QStringList{QStringLiteral("NUVAREL_UNATTENDED=1")}};
    Side bare{QString::fromUtf8(BuildPaths::bareMenu), {}, screenEnv};
    // The second yardstick, run in turn with the two others: beside the
    // starts to the menu the bare window without text, beside a list the
    // bare table (its arguments set below).
    Side plain{QString::fromUtf8(BuildPaths::bareWindow), {}, screenEnv};
    // The shared folders get their store from a start that runs to its end:
    // a start to the main menu ends at the menu's paint, before the store it
    // builds behind the menu is done.
    if (ownStore) {
        const QString log = QDir(shared.path()).filePath(QStringLiteral("build.txt"));
        const Child built = runChild({QString::fromUtf8(BuildPaths::nuvarelProgram), Demo::Dept1 + QStringLiteral(",没有这个功能,")},
                                     screenEnv + QStringList{QStringLiteral("NUVAREL_UNATTENDED=1")} +
                                         homeEnvironment(shared.path()),
                                     log);
        if (built.status != 0) {
            state.SkipWithError(("building the store failed: " + lastLines(log).toStdString()).c_str());
            return;
        }
    }
    // Warm-up: the page cache holds the programs and libraries.
    if (const Started s = startUntilShown(nuvarel, shared.path()); s.shown.isEmpty())
        return fail(QStringLiteral("nuvarel"), s, shared.path());

    if (list) {
        const QString bed = task.store == Task::BenchStore      ? bedOf(middlePatient())
                            : task.store == Task::LongBillStore ? bedOf(QStringLiteral("P0001"), *gBench->longBill)
                                                                : QStringLiteral("01");
        const QString commandLine = QString(task.commandLine).replace(QLatin1String("<bed>"), bed);
        QStringList nurse;
        if (!task.steps.isEmpty())
            nurse << QStringLiteral("NUVAREL_UNATTENDED_CLICK=") + QString(task.steps).replace(QLatin1String("<bed>"), bed);
        // The unattended probe pauses between the steps: the yardstick waits
        // as long before it reads its rows.
        const qsizetype steps = task.steps.split(u',', Qt::SkipEmptyParts).size();
        const QString pause = QString::number(std::max<qsizetype>(0, steps - 1) * unattendedStepPauseMs);
        const QString statements = QDir(shared.path()).filePath(QStringLiteral("statements"));
        const QString log = QDir(shared.path()).filePath(QStringLiteral("record.txt"));
        const Child recorded = runChild({gSelf, QStringLiteral("--record-task"), commandLine, task.view, statements},
                                        homeEnvironment(shared.path()) + nurse +
                                            QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                                        log);
        const int rows = QString::fromLatin1(recorded.output).trimmed().toInt();
        if (recorded.status != 0 || rows < 1) {
            state.SkipWithError(("recording the task failed: " + lastLines(log).toStdString()).c_str());
            return;
        }
        const QStringList painted{QStringLiteral("NUVAREL_BENCH_SHOWN_VIEW=") + task.view,
                                  QStringLiteral("NUVAREL_BENCH_SHOWN_ROWS=%1").arg(rows)};
        nuvarel.args = {commandLine};
        nuvarel.env += nurse + painted;
        // The yardstick holds the statement's rows, which for a list with
        // subtotals are fewer than the program shows: it ends at its list's
        // first paint, its rows all read before it shows. It shows them in
        // the program's window made of plain Qt widgets; the bare table in a
        // table view alone.
        const QStringList table{storeFolder, statements, task.columns.join(u','), task.view, pause};
        bare = Side{QString::fromUtf8(BuildPaths::bareTask), table + QStringList{planFile(statements)},
                    screenEnv + QStringList{painted[0]}};
        plain = Side{QString::fromUtf8(BuildPaths::bareTask), table, screenEnv + QStringList{painted[0]}};
        state.counters["rows"] = rows;
    }
    if (const Started s = startUntilShown(bare, bareHome.path()); s.shown.isEmpty())
        return fail(QStringLiteral("the yardstick program"), s, bareHome.path());
    const QString plainName = list ? QStringLiteral("the bare table (its rows in a plain table view alone)")
                                   : QStringLiteral("a bare Qt window without text");
    if (const Started s = startUntilShown(plain, bareHome.path()); s.shown.isEmpty())
        return fail(plainName, s, bareHome.path());

    std::vector<double> now, yardstick, nowKb, yardstickKb, plainNow, plainKb;
    QString shownNuvarel;
    bool yardstickFirst = false;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const QString home = task.kind == Task::FirstStart ? fresh.path() : shared.path();
        // Each side starts first in every other turn, so that neither always
        // finds the machine as the other one left it.
        Started b;
        if (yardstickFirst)
            b = startUntilShown(bare, bareHome.path());
        const Started n = startUntilShown(nuvarel, home);
        if (n.shown.isEmpty())
            return fail(QStringLiteral("nuvarel"), n, home);
        if (!yardstickFirst)
            b = startUntilShown(bare, bareHome.path());
        yardstickFirst = !yardstickFirst;
        if (b.shown.isEmpty())
            return fail(QStringLiteral("the yardstick program"), b, bareHome.path());
        shownNuvarel = n.shown;
        now.push_back(n.child.seconds);
        yardstick.push_back(b.child.seconds);
        nowKb.push_back(n.peakKb);
        yardstickKb.push_back(b.peakKb);
        {
            const Started p = startUntilShown(plain, bareHome.path());
            if (p.shown.isEmpty())
                return fail(plainName, p, bareHome.path());
            plainNow.push_back(p.child.seconds);
            plainKb.push_back(p.peakKb);
        }
        state.SetIterationTime(n.child.seconds);
    }
    TaskFigures f;
    // The window's class, or its title where the class declares none of
    // its own.
    const QString shownClass = shownNuvarel.section(u'\t', 0, 0);
    f.path = task.path + " (" +
             (shownClass == QLatin1String("QWidget") ? shownNuvarel.section(u'\t', 1) : shownClass).toStdString() + ")";
    f.screen = screen == Screen::X ? "X (Xvfb)" : "offscreen";
    f.yardstick = list ? "the same window, plain Qt" : "bare menu window";
    f.now = median(now);
    f.bare = median(yardstick);
    f.nowKb = median(nowKb);
    f.bareKb = median(yardstickKb);
    f.ratio = pairedRatio(now, yardstick);
    f.kbRatio = pairedRatio(nowKb, yardstickKb);
    std::vector<double> turns = turnRatios(now, yardstick);
    std::sort(turns.begin(), turns.end());
    if (!turns.empty()) {
        f.lowRatio = turns[turns.size() / 4];
        f.highRatio = turns[turns.size() - 1 - turns.size() / 4];
    }
    {
        f.plainName = plainName.toStdString();
        f.plain = median(plainNow);
        f.plainKb = median(plainKb);
        f.plainRatio = pairedRatio(now, plainNow);
        f.plainKbRatio = pairedRatio(nowKb, plainKb);
        state.counters["plain_ms"] = f.plain * 1e3;
    }
    state.counters["bare_ms"] = f.bare * 1e3;
    state.counters["ratio"] = f.ratio;
    state.counters["peak_MB"] = f.nowKb / 1024;
    state.counters["bare_peak_MB"] = f.bareKb / 1024;
    keepIn<TaskFigures>(gTasks, std::move(f), [&](const TaskFigures& known) {
        return known.path.rfind(task.path, 0) == 0 && known.screen == (screen == Screen::X ? "X (Xvfb)" : "offscreen");
    });
}

void registerTasks()
{
    for (const Task& task : tasks())
        for (const Screen screen : {Screen::Offscreen, Screen::X})
            benchmark::RegisterBenchmark((task.name + (screen == Screen::X ? "/X" : "/offscreen")).c_str(),
                                         [&task, screen](benchmark::State& state) { measureTask(state, task, screen); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(processSamples(24));
}

}  // namespace HospitalBench
