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

#include "BarePickList.h"
#include "BuildPaths.h"
#include "HospitalStore.h"
#include "RawFiles.h"
#include "RawPdf.h"
#include "RawQuery.h"

#include "app/UnattendedProbe.h"
#include "charges/ChargeSheet.h"
#include "charges/windows/ChargesWindows.h"
#include "charges/windows/frmOrderCosts.h"
#include "core/LoadedPatient.h"
#include "charges/windows/frmsetsheet.h"
#include "platform/TaggedList.h"
#include "core/BedPatients.h"
#include "core/Dictionaries.h"
#include "core/LoginIni.h"
#include "core/ItemLookups.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "core/Startup.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/SqliteConnection.h"
#include "order_print/FeeList.h"
#include "order_print/windows/FeeListDocuments.h"
#include "order_print/windows/frmPrintOrder.h"
#include "orders/OrderListRules.h"
#include "orders/windows/OrdersWindows.h"
#include "queries/windows/QueriesWindows.h"
#include "orders/windows/frmOrdersList.h"
#include "pharmacy/CriticalValues.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "pharmacy/windows/frmWJZSD.h"
#include "platform/DeferredStyleIcons.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Fonts.h"
#include "platform/MemoryUse.h"
#include "platform/PrintSurface.h"
#include "platform/QtPluginFolders.h"
#include "platform/QtTranslation.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "printing/FrmPrintPre.h"
#include "printing/ModPrintSet.h"
#include "queries/windows/frmQryMoneyDep.h"
#include "queries/windows/frmbrfbcx.h"
#include "printing/OrderSheets.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "servers/PickerServices.h"
#include "servers/SQLExcute.h"
#include "order_rules/TemplateOrderList.h"
#include "templates/windows/frmMiseList.h"
#include "template_import/windows/FrmMiseDaoRu.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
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

// Samples of a measurement made of processes: NUVAREL_BENCH_PROCESSES, else
// `fallback`.
int processSamples(int fallback)
{
    const int asked = qEnvironmentVariableIntValue("NUVAREL_BENCH_PROCESSES");
    return asked > 0 ? asked : fallback;
}

QString duration(double s)
{
    if (s <= 0)
        return QStringLiteral("-");
    if (s >= 0.1)
        return QStringLiteral("%1 s").arg(s, 0, 'f', 3);
    return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', s * 1e3 < 1 ? 3 : 2);
}

QString ratio(double now, double yardstick)
{
    return now > 0 && yardstick > 0 ? QStringLiteral("%1x").arg(now / yardstick, 0, 'f', 1) : QStringLiteral("-");
}

// The median of the ratios of samples taken in turns (a program's call and
// its yardstick's right after it): a burst of load from elsewhere on the
// machine slows both of a turn alike, where the ratio of the two medians can
// set one side's slow turns against the other side's fast ones. 0: no pair.
std::vector<double> turnRatios(const std::vector<double>& now, const std::vector<double>& yardstick)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < now.size() && i < yardstick.size(); ++i)
        if (now[i] > 0 && yardstick[i] > 0)
            ratios.push_back(now[i] / yardstick[i]);
    return ratios;
}

double pairedRatio(const std::vector<double>& now, const std::vector<double>& yardstick)
{
    return median(turnRatios(now, yardstick));
}

QString ratio(double r)
{
    return r > 0 ? QStringLiteral("%1x").arg(r, 0, 'f', 1) : QStringLiteral("-");
}

QString megabytes(double kb)
{
    return kb > 0 ? QStringLiteral("%1 MB").arg(kb / 1024, 0, 'f', 1) : QStringLiteral("-");
}

// ------------------------------------------------------------ child processes

struct Child {
    double seconds = 0;  // from the spawn to the end
    int status = -1;     // the exit code; -1 when it did not exit
    QByteArray output;   // what it wrote to its standard output
};

// The bench's environment with `set` (KEY=value each) in place of the same
// keys.
std::vector<QByteArray> environmentWith(const QStringList& set)
{
    QStringList keys;
    for (const QString& entry : set)
        keys.append(entry.section(u'=', 0, 0) + u'=');
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (std::none_of(keys.begin(), keys.end(), [&](const QString& k) { return entry.startsWith(k); }))
            env.push_back(*e);
    }
    for (const QString& entry : set)
        env.push_back(entry.toLocal8Bit());
    return env;
}

// Starts argv[0] (looked up in PATH when it has no slash) with the bench's
// environment changed by `env`. The child's descriptor `into` writes to a
// pipe whose reading end goes to `readEnd` (no pipe when `into` is negative);
// its standard error, and its standard output when that is not `into`, are
// appended to `log` (an empty `log`: they stay the bench's). Answers the
// child's id, 0 when it could not be started.
pid_t spawnPiped(const QStringList& argv, const QStringList& env, int into, const QString& log, int& readEnd)
{
    std::vector<QByteArray> texts;
    for (const QString& a : argv)
        texts.push_back(a.toLocal8Bit());
    const size_t argc = texts.size();
    for (QByteArray& e : environmentWith(env))
        texts.push_back(std::move(e));
    std::vector<char*> args, envp;
    for (size_t i = 0; i < texts.size(); ++i)
        (i < argc ? args : envp).push_back(texts[i].data());
    args.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);

    int fds[2] = {-1, -1};
    if (into >= 0 && pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    if (into >= 0 && fds[1] == into) {
        // dup2 onto itself would leave it closed at the exec.
        const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, into + 1);
        close(fds[1]);
        fds[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (into >= 0)
        posix_spawn_file_actions_adddup2(&actions, fds[1], into);
    for (int fd : {1, 2})
        if (fd != into && !log.isEmpty())
            posix_spawn_file_actions_addopen(&actions, fd, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (into >= 0)
        close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// Starts the program as spawnPiped does, with its standard output read back
// (`into` -1: left to the bench's, as its standard error is when `log` is
// empty), and waits for its end.
Child runChild(const QStringList& argv, const QStringList& env, const QString& log, int into = 1)
{
    Child c;
    int out = -1;
    const auto t0 = Clock::now();
    const pid_t pid = spawnPiped(argv, env, into, log, out);
    if (pid > 0) {
        char buffer[4096];
        ssize_t n;
        while (out >= 0 && ((n = read(out, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                c.output.append(buffer, n);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        c.seconds = seconds(Clock::now() - t0);
        c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (out >= 0)
        close(out);
    return c;
}

QString lastLines(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(u'\n');
    return lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(u'\n');
}

// An X server of our own, with a session bus beside it, as a desktop has
// both: started on first use, ended with the bench.
class XDisplay
{
public:
    static XDisplay& instance()
    {
        static XDisplay display;
        return display;
    }
    bool ok() const { return !display_.isEmpty() && !bus_.isEmpty(); }
    QStringList environment() const
    {
        return {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display_,
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus_};
    }
    ~XDisplay()
    {
        for (pid_t pid : {bus_pid_, x_pid_})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }

private:
    XDisplay()
    {
        const QString number = startServer(QStringLiteral("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset")
                                               .split(u' '),
                                           x_pid_);
        if (!number.isEmpty())
            display_ = u':' + number;
        bus_ = startServer(QStringLiteral("dbus-daemon --session --nofork --print-address=3").split(u' '), bus_pid_);
    }

    // Starts a server that writes one line to its descriptor 3 once it
    // serves (Xvfb its display number, dbus-daemon its address); answers
    // that line, empty when it gave none.
    static QString startServer(const QStringList& argv, pid_t& pid)
    {
        int line = -1;
        pid = spawnPiped(argv, {}, 3, QStringLiteral("/dev/null"), line);
        QByteArray text;
        char c;
        while (pid > 0 && read(line, &c, 1) == 1 && c != '\n')
            text.append(c);
        if (line >= 0)
            close(line);
        return QString::fromLocal8Bit(text).trimmed();
    }

    QString display_, bus_;
    pid_t x_pid_ = 0, bus_pid_ = 0;
};

// Whether this process shows its windows on an X server: the pick lists
// are then mapped and painted by a real display server, as a nurse sees
// them. So does the whole run with NUVAREL_BENCH_SCREEN=x, and the process
// that runs the rows with a pick list again on X. The first-call children
// inherit the display.
bool onX()
{
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb");
}

// ------------------------------------------------------------ the summary

struct Row;

struct Figures {
    std::string path;
    double now = 0;         // seconds, median
    double raw = 0;         // the statements prepared once, the program's columns; 0: no raw side
    double rawEachCall = 0; // prepared anew on every call, every column read
    double first = 0;       // the first call in a new process, median of the processes
    double rawFirst = 0;
    // Medians of the ratios of each turn (pairedRatio): warm, first call, and
    // against the statements alone (rawRead) warm and first.
    double ratioNow = 0, ratioFirst = 0, ratioRead = 0, ratioReadFirst = 0;
    double list = -1;    // the pick list's part of `now` (pinyin), seconds
    qint64 rows = -1;    // rows the function gave (-1: not a row count)
    qint64 rawRows = -1;
    bool onX = false;    // measured by the run of the pick lists on X
    const Row* row = nullptr;
    std::vector<std::string> statements;
    // A row that writes PDF: its raw side also draws the program's pages
    // (`pages`) into a PDF file; its statements alone took these, warm and
    // as a first call.
    RawPdf::Pages pages;
    // A row that shows a pick list: its raw side also shows the rows its
    // statements read in a bare list under this title (empty: none); the
    // statements alone (their rows' texts kept for it) took rawRead.
    QString pickList;
    // A row that reads files beside the store: its raw side also reads
    // these; rawRead is then its statements alone likewise.
    QStringList files;
    double rawRead = -1;
    double rawReadFirst = -1;

    // A row whose pick list an X server showed is named so.
    std::string shownPath() const
    {
        return (onX || (::onX() && list >= 0)) ? path + ", X (Xvfb)" : path;
    }
};

struct TaskFigures {
    std::string path;
    std::string screen;
    std::string yardstick;
    double now = 0, bare = 0;
    double nowKb = 0, bareKb = 0;
    // Medians of the turns' ratios (pairedRatio), and the middle half of the
    // turns' time ratios: how far one start swings against the other.
    double ratio = 0, kbRatio = 0, lowRatio = 0, highRatio = 0;
    // The bare Qt window without text, beside a start to the menu; 0: not run.
    double plain = 0, plainKb = 0, plainRatio = 0, plainKbRatio = 0;
};

std::vector<Figures> gFigures;  // in the order the benchmarks first ran
std::vector<TaskFigures> gTasks;
std::map<bool, QString> gSheetLines;  // the order sheet laid out: whole (false), its continuation (true)

// What the run's table tells beside its figures, and where it goes.
struct RunFacts {
    Clock::time_point started = Clock::now();
    double loadAtStart[3] = {};
    QString markdown;            // --markdown=<file>: the table written there too
    QString figures;             // --figures=<file>: the rows' figures written there for the run that started this one
    QStringList benchmarkFlags;  // the Google Benchmark options the run was given
};
RunFacts gRun;

template <class F>
void keepIn(std::vector<F>& all, F f, const std::function<bool(const F&)>& same)
{
    for (F& known : all)
        if (same(known)) {
            known = std::move(f);  // the last run of a benchmark is its final one
            return;
        }
    all.push_back(std::move(f));
}

// The tables of the run as Markdown, ready for bench/README.md: a line that says
// what ran where (the store, the cores, the load when the run started and at
// its end, how long it took), the paths, the tasks.
QString summaryText(const DemoScale& scale)
{
    double load[3] = {};
    getloadavg(load, 3);
    const double minutes = std::chrono::duration<double>(Clock::now() - gRun.started).count() / 60;
    const bool bothScreens = std::any_of(gFigures.begin(), gFigures.end(), [](const Figures& f) { return f.onX; });
    QString text;
    QString medians = QStringLiteral("medians");
    if (!gFigures.empty())
        medians += QStringLiteral(", first calls of %1 processes each").arg(processSamples(11));
    if (!gTasks.empty())
        medians += QStringLiteral(", tasks of %1 starts each").arg(processSamples(24));
    text += QStringLiteral("Nuvarel data paths, %1; %2 cores (nproc); load average %3, %4, %5 when the run started, "
                           "%6, %7, %8 at its end; the run took %9 min; %10; pick lists shown %11\n\n")
                .arg(HospitalStore::describe(scale))
                .arg(sysconf(_SC_NPROCESSORS_ONLN))
                .arg(gRun.loadAtStart[0], 0, 'f', 2)
                .arg(gRun.loadAtStart[1], 0, 'f', 2)
                .arg(gRun.loadAtStart[2], 0, 'f', 2)
                .arg(load[0], 0, 'f', 2)
                .arg(load[1], 0, 'f', 2)
                .arg(load[2], 0, 'f', 2)
                .arg(minutes, 0, 'f', 1)
                .arg(medians)
                .arg(onX() ? QStringLiteral("on X (Xvfb)")
                     : bothScreens ? QStringLiteral("offscreen, and on X (Xvfb) in the rows so named")
                                   : QStringLiteral("offscreen"));
    if (!gFigures.empty()) {
        text += QStringLiteral("| path | now | raw, prepared once | ratio | raw, prepared per call | first call | "
                               "raw, first call | ratio | of which pick list | rows |\n"
                               "|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (const Figures& f : gFigures) {
        QString rows = QStringLiteral("-");
        if (f.rows >= 0)
            rows = f.rawRows >= 0 && f.rawRows != f.rows ? QStringLiteral("%1 (raw %2)").arg(f.rows).arg(f.rawRows)
                                                         : QString::number(f.rows);
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 |\n")
                    .arg(QString::fromStdString(f.shownPath()), duration(f.now), duration(f.raw),
                         ratio(f.ratioNow), duration(f.rawEachCall), duration(f.first), duration(f.rawFirst),
                         ratio(f.ratioFirst), f.list >= 0 ? duration(f.list) : QStringLiteral("-"), rows);
    }
    // The rows that write PDF, or read files beside the store, have a raw
    // side of more than statements: the statements' own figures stay in view.
    const auto statementsAlone = [](const Figures& f) {
        return QStringLiteral("\n%1: its raw side is its statements prepared once (%2, first call %3; ratios to them "
                              "%4 and %5) and ")
            .arg(QString::fromStdString(f.shownPath()), duration(f.rawRead),
                 f.rawReadFirst >= 0 ? duration(f.rawReadFirst) : QStringLiteral("-"), ratio(f.ratioRead),
                 ratio(f.ratioReadFirst));
    };
    for (const Figures& f : gFigures)
        if (!f.pages.empty())
            text += statementsAlone(f) + QStringLiteral("the program's %1 pages drawn again with plain QPainter calls "
                                                        "into a QPdfWriter, written to a file.\n")
                                             .arg(f.pages.pages.size());
    for (const Figures& f : gFigures)
        if (!f.files.isEmpty())
            text += statementsAlone(f) + QStringLiteral("the call's %1 beside the store read with open, fstat and read "
                                                        "(on later calls asked after with stat, read again when "
                                                        "changed).\n")
                                             .arg(f.files.size() == 1 ? QStringLiteral("file")
                                                                      : QStringLiteral("%1 files").arg(f.files.size()));
    // So have the rows that show a pick list.
    bool listsBegun = false;
    for (const Figures& f : gFigures) {
        if (f.list <= 0 || f.rawRead < 0)
            continue;
        if (!std::exchange(listsBegun, true))
            text += QStringLiteral(
                "\nThe rows with a pick list: their raw side is their statements prepared once, their rows' texts "
                "kept, and those rows shown in a bare Qt list (a plain QDialog and QTreeView over a minimal table "
                "model, kept hidden for its window) until painted, then hidden. Their statements alone:\n\n"
                "| path | statements, prepared once | ratio | first call | ratio |\n|---|---|---|---|---|\n");
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                    .arg(QString::fromStdString(f.shownPath()), duration(f.rawRead), ratio(f.ratioRead),
                         f.rawReadFirst >= 0 ? duration(f.rawReadFirst) : QStringLiteral("-"),
                         ratio(f.ratioReadFirst));
    }
    if (!gTasks.empty()) {
        text += QStringLiteral("\n| task | screen | now | yardstick | ratio | middle half of the turns | peak memory | "
                               "yardstick's | ratio |\n"
                               "|---|---|---|---|---|---|---|---|---|\n");
    }
    for (const TaskFigures& t : gTasks)
        text += QStringLiteral("| %1 | %2 | %3 | %4 %5 | %6 | %7–%8 | %9 | %10 | %11 |\n")
                    .arg(QString::fromStdString(t.path), QString::fromStdString(t.screen), duration(t.now),
                         QString::fromStdString(t.yardstick), duration(t.bare), ratio(t.ratio),
                         QString::number(t.lowRatio, 'f', 2), QString::number(t.highRatio, 'f', 2),
                         megabytes(t.nowKb), megabytes(t.bareKb), ratio(t.kbRatio));
    // The starts' yardstick before it drew the menu's texts stays in view.
    bool plainShown = false;
    for (const TaskFigures& t : gTasks) {
        if (t.plain <= 0)
            continue;
        if (!plainShown)
            text += u'\n';
        plainShown = true;
        text += QStringLiteral("%1, %2: a bare Qt window without text took %3 (ratio to it %4), peak memory %5 "
                               "(ratio %6).\n")
                    .arg(QString::fromStdString(t.path), QString::fromStdString(t.screen), duration(t.plain),
                         ratio(t.plainRatio), megabytes(t.plainKb), ratio(t.plainKbRatio));
    }
    if (!gSheetLines.empty())
        text += u'\n';
    for (const auto& [continuation, line] : gSheetLines)
        text += line + u'\n';
    return text;
}

// The tables to standard output, and to the --markdown file when one was named.
void printSummary(const DemoScale& scale)
{
    const QByteArray text = summaryText(scale).toUtf8();
    std::printf("\n%s", text.constData());
    std::fflush(stdout);
    if (gRun.markdown.isEmpty())
        return;
    QFile file(gRun.markdown);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        std::fprintf(stderr, "the table could not be written to %s\n", qPrintable(gRun.markdown));
}

// ------------------------------------------------------------ the store and the program state

struct Bench {
    DemoScale scale;
    std::shared_ptr<SqliteConnection> store;
    std::shared_ptr<SqliteConnection> longClass;  // opened for the rows that need it
    std::shared_ptr<SqliteConnection> longBill;
    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<UiRecorder> ui;
};
Bench* gBench = nullptr;

// Until a window is exposed (on X: mapped by the server), within 2 seconds.
void waitExposed(QWidget& w)
{
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && Clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // the paint that the exposure asked for
}

// The Qt pinyin pick list, shown and left without a choice: the lookup's
// time includes giving the list its entries and showing it, not a nurse's
// choosing. The list is the one the program keeps for the window the nurse
// types in (host), as that window prepared it; one of its own without a
// host. The time the list took is kept apart.
class ShownPickers final : public PickerServices
{
public:
    double lastList = 0;  // seconds spent in the last chooseEntry
    qint64 lastRows = 0;
    QString lastTitle;
    // After its paint, the list reads every match before it is closed.
    bool readAll = false;
    QPointer<QWidget> host;
    // The texts listed (code, name, input code) kept by the last list, when asked to.
    bool keepListed = false;
    std::vector<std::array<QString, 3>> listed;

    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) override
    {
        const auto start = Clock::now();
        std::unique_ptr<PinyinChoiceDialog> own;
        PinyinChoiceDialog* dialog = nullptr;
        if (host) {
            dialog = &PinyinChoiceDialog::of(host);
            dialog->offer(title, entries);
        } else {
            own = std::make_unique<PinyinChoiceDialog>(title, entries);
            dialog = own.get();
        }
        dialog->show();
        waitExposed(*dialog);
        if (readAll)
            dialog->readAllEntries();
        lastRows = qint64(entries->size());
        lastTitle = title;
        if (keepListed) {
            listed.clear();
            for (size_t i = 0; i < entries->size(); ++i)
                listed.push_back({entries->text(i, 0), entries->text(i, 1), entries->text(i, 2)});
        }
        dialog->hide();
        if (!own)
            dialog->releaseEntries();
        own.reset();
        lastList = seconds(Clock::now() - start);
        return std::nullopt;
    }
    std::optional<CodeChoice> chooseCode(Recordset&, const QString&, qint64) override { return std::nullopt; }
    std::optional<SpecChoice> chooseSpec(Recordset, const QString&) override { return std::nullopt; }
    std::optional<PhamStockChoice> choosePhamStock(Recordset&) override { return std::nullopt; }
};
ShownPickers gPickers;

// ------------------------------------------------------------ the rows

// A path's call, made ready (a window built, a setting chosen) by its row:
// run answers the rows the call gave, or -1; list the pick list's part of
// the call just made, when there is one.
struct Call {
    std::function<qint64()> run;
    std::function<double()> list = {};
    // For a call that writes pages to PDF: the pages it draws, laid out once
    // more (untimed), which the raw side draws bare beside its statements.
    std::function<RawPdf::Pages()> pages = {};
    // For a call that reads files beside the store: those files, which the
    // raw side reads beside its statements.
    std::function<QStringList()> files = {};
};

struct Row {
    std::string name;  // the benchmark's, and how a child process is told the row
    std::string path;
    std::function<Call()> make;
    QStringList columns;  // what the program reads of a statement that has them all; empty: all
    bool longClass = false;  // on the store of one long price class, not the hospital's
    bool longBill = false;   // on the store of 100,000 bill lines a patient
    // For a call that reads over a connection of its own (the direct
    // connection): sends the statements it sends there on the store's
    // connection, which records them for the raw side.
    std::function<void()> sentElsewhere = {};
    // The raw side reads of each statement only the rows the call stepped
    // (a pick list painted before its rows are all read).
    bool asStepped = false;
    // The call only writes, checks or sums what it reads, and keeps no rows:
    // the raw side reads the rows without keeping them. Every other call
    // keeps what it reads (a list shown, records kept), and so does the raw
    // side, in a plain vector of typed cells.
    bool keepsNoRows = false;
    // The call's rows are of a shape known here: the raw side keeps them as
    // a plain program keeps that shape, a struct a row (see keepBillLines).
    std::function<RawQuery::Read(RawQuery::Prepared&)> keep = {};
};

// The raw side of a row: its statements prepared once, their rows kept (or
// only read).
RawQuery::Read rawRun(RawQuery::Prepared& prepared, const Row& row)
{
    if (row.keep)
        return row.keep(prepared);
    return row.keepsNoRows ? prepared.run() : prepared.runKept();
}

// The fields of a patient's bill lines that the charge sheet and the fee
// detail query list.
QStringList billLineFields()
{
    return {QStringLiteral("item_class"), QStringLiteral("item_name"), QStringLiteral("item_spec"),
            QStringLiteral("unit"), QStringLiteral("amount"), QStringLiteral("costs"), QStringLiteral("charges"),
            QStringLiteral("performed_by"), QStringLiteral("ordered_by"), QStringLiteral("operator_no"),
            QStringLiteral("billing_time"), QStringLiteral("item_no"), QStringLiteral("item_code"),
            QStringLiteral("inp_class"), QStringLiteral("rcpt_no"), QStringLiteral("item_red_no"),
            QStringLiteral("price")};
}

// A bill line as a plain program keeps the lines it lists: its texts
// decoded, its numbers as numbers.
struct RawBillLine {
    QString itemClass, itemName, itemSpec, unit;
    double amount = 0, costs = 0, charges = 0;
    QString performedBy, orderedBy, operatorNo, billingTime;
    qint64 itemNo = 0;
    QString itemCode, inpClass, rcptNo;
    qint64 redNo = 0;
    double price = 0;
};

// The raw side of the lists of bill lines: the rows of the statement that
// reads billLineFields() kept a RawBillLine each, in a plain vector.
RawQuery::Read keepBillLines(RawQuery::Prepared& prepared)
{
    std::vector<RawBillLine> lines;
    RawQuery::Read read = prepared.runNamed([&lines](sqlite3_stmt* st, const std::vector<int>& columns) {
        const auto text = [&](int field) { return RawQuery::textAt(st, columns[size_t(field)]); };
        const auto number = [&](int field) { return RawQuery::realAt(st, columns[size_t(field)]); };
        const auto integer = [&](int field) { return RawQuery::integerAt(st, columns[size_t(field)]); };
        RawBillLine& line = lines.emplace_back();
        line.itemClass = text(0);
        line.itemName = text(1);
        line.itemSpec = text(2);
        line.unit = text(3);
        line.amount = number(4);
        line.costs = number(5);
        line.charges = number(6);
        line.performedBy = text(7);
        line.orderedBy = text(8);
        line.operatorNo = text(9);
        line.billingTime = text(10);
        line.itemNo = integer(11);
        line.itemCode = text(12);
        line.inpClass = text(13);
        line.rcptNo = text(14);
        line.redNo = integer(15);
        line.price = number(16);
    });
    if (lines.empty() || qint64(lines.size()) != read.rows) {
        std::fprintf(stderr, "the raw side found no statement of the bill lines' fields alone\n");
        std::exit(1);
    }
    read.checksum += lines.size();
    return read;
}

// The store a row reads, installed as the program's store while it runs.
class RowStore
{
public:
    explicit RowStore(const Row& row)
    {
        if (row.longClass && !gBench->longClass)
            gBench->longClass = HospitalStore::open(HospitalStore::oneLongClass());
        if (row.longBill && !gBench->longBill)
            gBench->longBill = HospitalStore::open(HospitalStore::oneLongBill());
        store_ = row.longClass ? gBench->longClass : row.longBill ? gBench->longBill : gBench->store;
        Database::install(store_);
    }
    ~RowStore() { Database::install(gBench->store); }
    sqlite3* handle() const { return store_->handle(); }

private:
    std::shared_ptr<SqliteConnection> store_;
};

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

QString bedOf(const QString& patient, Connection& store = Database::connection())
{
    return store
        .execute(QStringLiteral("select bed_no from inpadm.pats_in_hospital where patient_id = ?"), {patient})
        .Fields(0)
        .Value()
        .toString();
}

// A generated 治疗 item (class E: every fourth generated item) half-way
// down the price list.
QString middleItemCode()
{
    const int n = std::max(2, gBench->scale.priceItems / 2 / 4 * 4 + 2);
    return QStringLiteral("X%1").arg(n, 5, 10, QLatin1Char('0'));
}

Call bedPatientList()
{
    gSysParam.Ward_Code = Demo::WardCode;
    return {[] {
        GetPatWithBed();
        return qint64(gBedPatients.size()) - 1;  // entry 0 is the blank one
    }};
}

// The order list loading the bed of the patient with a long stay's orders:
// the bed lookup with its header, discharge check and money panel, then the
// grid of all his orders under the filters the window opens with (全部/全部).
Call orderListBed()
{
    const QString bed = bedOf(middlePatient());
    gLaunch.DeptCode = Demo::Dept1;
    auto list = std::make_shared<frmOrdersList>();
    for (int i = 0; i < list->Comdept->count(); ++i)
        if (list->Comdept->itemText(i).startsWith(Demo::Dept1 + QLatin1Char('|')))
            list->Comdept->setCurrentIndex(i);
    return {[list, bed] {
        list->close();  // forgets the last bed, so the same bed loads again
        list->mskBedNo->setText(bed);
        bool cancel = false;
        list->mskBedNo_Validate(cancel);
        return qint64(list->grdOrderList->Rows() - 1);
    }};
}

// The drug stock query over every drug of the western pharmacy: the stock
// lines, their packages, prices, makers and the two totals.
Call stockQuery()
{
    LoadPhamSuppliers();
    auto window = std::make_shared<frmQueryStock>();
    window->TxtPhamDept->setText(QStringLiteral("西药房"));
    setBoxTag(window->TxtPhamDept, QStringLiteral("1101"));
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->vsDetail->Rows() - 1);
    }};
}

// The critical-value query of the last month, every department: the
// examination reports, or (lab) the laboratory results in a warning range
// over the direct connection.
Call criticalValuesMonth(bool lab)
{
    InitDeptArray();
    auto window = std::make_shared<frmWJZSD>();
    const QDate today = HospitalStore::now().date();
    window->dtStartDate->setDate(today.addDays(-30));
    window->dtEndDate->setDate(today);
    window->OptJY->setChecked(lab);
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->VsfCharge->Rows() - 1);
    }};
}

// The order-sheet window loading the patient with a long stay's orders: the
// bed lookup with its header, then the query of his long-term sheet into the
// grid, every line ticked.
std::shared_ptr<frmPrintOrder> orderSheetWindow()
{
    gSysParam.Ward_Code = Demo::WardCode;
    auto w = std::make_shared<frmPrintOrder>();
    w->ensureLoaded();
    w->optA4->setChecked(true);
    return w;
}

void loadOrderSheet(frmPrintOrder& w, const QString& bed)
{
    w.setMskBedNoText(bed);
    w.PatientID.clear();  // the same patient is looked up again
    bool cancel = false;
    w.mskBedNo_Validate(cancel);
    w.cmdQuery_Click();
}

Call orderSheetQuery()
{
    return {[w = orderSheetWindow(), bed = bedOf(middlePatient())] {
        loadOrderSheet(*w, bed);
        return qint64(w->grdOrderList->Rows() - 1);
    }};
}

// The laboratory statement of that query, as the window sends it over the
// direct connection.
void labMonthStatement()
{
    const QDate today = HospitalStore::now().date();
    const CriticalValues::Statement s = CriticalValues::labStatement(today.addDays(-30), today, QString());
    Recordset rs = gBench->store->execute(s.sql, s.params);
    benchmark::DoNotOptimize(rs.RecordCount());
}

Call billLines(int days)
{
    const QDate today = HospitalStore::now().date();
    const QString patient = middlePatient();
    const QDateTime from = days > 0 ? today.addDays(-days).startOfDay() : QDate(2000, 1, 1).startOfDay();
    const QDateTime to = days > 0 ? QDateTime(today.addDays(-1), QTime(23, 59, 59)) : QDateTime(today, QTime(23, 59, 59));
    return {[patient, from, to] { return readBillLines(patient, from, to); }};
}

// The fee list's data: the item lines of the first 50 patients of the ward
// for the last week, one procedure call for all of them, made into each
// patient's lines as the detail list reads them (row by row).
Call feeListWeek()
{
    QStringList ids;
    Recordset rs = gBench->store->execute(
        QStringLiteral("select patient_id from inpadm.pats_in_hospital where ward_code = ? order by bed_no"),
        {Demo::WardCode});
    for (; !rs.Eof() && ids.size() < 50; rs.MoveNext())
        ids << rs.Fields(0).Text();
    FeeList::Selection selection;
    selection.ids = ids;
    const QDate today = HospitalStore::now().date();
    const QString text = FeeList::callText(QStringLiteral("ordadm.dbo.up_totalPatDaydetailNew"), selection.idList(),
                                           today.addDays(-7), today.addDays(-1));
    return {[text] {
        auto server = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        return qint64(FeeList::readItemLines(*server, text).size());
    }};
}

// The printer of the fee list's row: one that has the 16K form, so the row
// measures the list and not the machine's print queues.
class BenchPrinter16K : public PaperFormPrinter
{
public:
    QString deviceName() const override { return QStringLiteral("bench"); }
    std::vector<PaperForm> forms() const override
    {
        std::vector<PaperForm> list(13, PaperForm{QStringLiteral("-"), {1, 1}});
        list.push_back({QStringLiteral("16K"), {200000, 260000}});
        return list;
    }
    int addForm(const PaperForm&) override { return PaperFormError::AccessDenied; }
    void selectForm(const QString&, const PaperFormSize&) override {}
};

// The pages of a surface as its PDF export draws them, for the raw side;
// the bench stops when they cannot be drawn again the same.
RawPdf::Pages recordedPages(const PrintSurface& surface)
{
    QString fault;
    RawPdf::Pages pages = RawPdf::record(surface, &fault);
    if (fault.isEmpty())
        fault = RawPdf::redrawFault(pages);
    if (!fault.isEmpty())
        throw std::runtime_error("the pages cannot be drawn bare: " + fault.toStdString());
    return pages;
}

// The detail list of the patient with the longest bill, his whole stay: the
// query, the pages laid out and written to a PDF file.
Call feeDetailListPdf()
{
    PaperFormTestHooks::setPrinterOpener([] { return std::make_unique<BenchPrinter16K>(); });
    GetInpClasses();
    const QString patient = gBench->store
                                ->execute(QStringLiteral("select patient_id from inpbill.inp_bill_detail group by "
                                                         "patient_id order by count(*) desc limit 1"))
                                .Fields(0)
                                .Text();
    auto folder = std::make_shared<QTemporaryDir>();
    const FeeList::FeeDays stay{false, QDate(2000, 1, 1), HospitalStore::now().date()};
    const auto layOut = [patient, stay](FrmPrintPre& preview) {
        FeeList::Selection selection;
        selection.ids = {patient};
        auto server = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        const FeeList::ItemLines lines = FeeList::readItemLines(
            *server, FeeList::callText(QStringLiteral("ordadm.dbo.up_totalPatDaydetailNew"), selection.idList(),
                                       stay.first(), stay.last()));
        FeeList::FeeListPatient p;
        p.blank = false;
        p.PatientId = patient;
        DrawDetailList(preview, {p}, lines, stay, QDateTime::currentDateTime());
    };
    return {[layOut, folder] {
                FrmPrintPre preview;
                layOut(preview);
                if (!preview.vsPrint().exportPdf(folder->filePath(QStringLiteral("list.pdf"))))
                    throw std::runtime_error("the PDF was not written");
                return qint64(preview.vsPrint().PageCount());
            },
            {},
            [layOut] {
                FrmPrintPre preview;
                layOut(preview);
                return recordedPages(preview.vsPrint());
            }};
}

// The charge sheet with the bed of a patient of 100,000 bill lines loaded
// and his whole stay as the range: 查询[&Q] fills the detail list with its
// subtotals, or (summary) the class summary.
Call chargeSheetQuery(bool summary)
{
    GetSysParam(gSysParam);
    loadStartupDictionaries();
    gSysParam.Ward_Code = Demo::WardCode;
    // No balance message while the bed loads: the query is what is measured.
    gSysParam.Alert_Limit = Currency(-1000000000);
    gSysParam.Stop_Limit = Currency(-1000000000);
    auto sheet = std::make_shared<frmOrderCosts>();
    sheet->setMskBedNoText(bedOf(QStringLiteral("P0001")));
    bool cancel = false;
    sheet->mskBedNo_Validate(cancel);
    sheet->dtStartDate->setDate(QDate(2000, 1, 1));
    sheet->dtEndDate->setDate(HospitalStore::now().date());
    sheet->chkZh->setChecked(summary);
    sheet->chkZh_Click();
    return {[sheet, summary] {
        sheet->cbQuery_Click();
        return qint64((summary ? sheet->vsGrid : sheet->grdCosts)->Rows() - 1);
    }};
}

// Twenty typed rows of one patient saved as the charge sheet saves them:
// each after the balance check, then sent to the billing server. The call
// then takes them off the account again, so that every run (and the raw
// replay of its statements) stores the same rows under the same numbers.
Call chargeSheetSave()
{
    GetSysParam(gSysParam);
    gSysParam.Alert_Limit = Currency(-1000000000);
    gSysParam.Stop_Limit = Currency(-1000000000);
    OrdersAssistant assistant;
    const auto patient = std::make_shared<LoadedPatient>(
        patientById(assistant, QStringLiteral("P0001"), qint16(1)).value());
    std::vector<ChargeSheet::NewBillLine> lines;
    for (int row = 1; row <= 20; ++row) {
        ChargeSheet::NewBillLine l;
        l.row = row;
        l.classCode = QStringLiteral("C");
        l.itemName = QStringLiteral("血常规");
        l.itemCode = QStringLiteral("C0001");
        l.itemSpec = QStringLiteral("/");
        l.quantity = float(row % 3 + 1);
        l.units = QStringLiteral("次");
        l.orderedBy = Demo::Dept1;
        l.performedBy = Demo::LabDept;
        l.costs = Currency(20) * double(l.quantity);
        l.charges = l.costs;
        lines.push_back(l);
    }
    Connection& c = Database::connection();
    const qint64 lastItem = c.execute(QStringLiteral("select max(item_no) from inpbill.dbo.inp_bill_detail"
                                                     " where patient_id = ? and visit_id = 1"),
                                      {patient->patientId})
                                .Fields(0)
                                .Value()
                                .toLongLong();
    const QVariant charged = c.execute(QStringLiteral("select total_charges from inpadm.dbo.pats_in_hospital"
                                                      " where patient_id = ? and visit_id = 1"),
                                       {patient->patientId})
                                 .Fields(0)
                                 .Value();
    const auto takeBack = [patient, lastItem, charged] {
        Connection& c = Database::connection();
        c.execute(QStringLiteral("delete from inpbill.dbo.inp_bill_detail where patient_id = ? and visit_id = 1"
                                 " and item_no > ?"),
                  {patient->patientId, lastItem});
        c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set total_charges = ?"
                                 " where patient_id = ? and visit_id = 1"),
                  {charged, patient->patientId});
    };
    return {[patient, lines, takeBack] {
        qint64 saved = 0;
        const ChargeSheet::SaveOutcome outcome = ChargeSheet::sendNewBillLines(
            *patient, patient->bedNo, Demo::OperatorName, lines, [&](int, qint32) { ++saved; });
        // Taken back also when the save stopped part way (the store busy
        // past its wait under a slow tool): the next run meets the same bill.
        takeBack();
        if (outcome.failure)
            throw std::runtime_error(outcome.failure->Description.toStdString());
        return saved;
    }};
}

// The fee detail query listing a patient's whole bill in its grid: the
// patient loaded by id first, as a nurse does before 查询.
Call feeDetailWhole(const QString& patient)
{
    auto window = std::make_shared<frmbrfbcx>();
    window->Option2->setChecked(true);
    window->mskBedNo->setText(patient);
    bool cancel = false;
    window->mskBedNo_Validate(cancel);
    window->dtStartDate->setDate(QDate(2000, 1, 1));
    window->dtEndDate->setDate(HospitalStore::now().date());
    return {[window] {
        window->cbQuery_Click();
        return qint64(window->grdCosts->Rows() - 1);
    }};
}

// The workload table of the first department over the last month (病人费用台帐,
// 按核算项目: every bill line of the period): the statistics procedure, the
// table computed and shown.
Call workloadMonth()
{
    gLaunch.DeptCode = Demo::Dept1;
    auto window = std::make_shared<frmQryMoneyDep>();
    const QDate today = HospitalStore::now().date();
    window->DTPStart->setDateTime(today.addMonths(-1).startOfDay());
    window->DTPEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    window->OptAllMoney->setChecked(true);
    return {[window] {
        window->cmdQuery_Click();
        return qint64(window->table().rows() - WorkloadTable::FirstResultRow);
    }};
}

Call priceItemByCode()
{
    return {[code = middleItemCode()] {
        PriceItemInfo item;
        if (GetPriceItemByCode(QStringLiteral("E"), code, item))
            throw std::runtime_error("price item not found");
        return qint64(1);
    }};
}

// What start-up loads after the parameter record (the switches and the
// dictionaries), and the frequency and route tables the order windows load.
Call startupDictionaries()
{
    return {[] {
        GetGlobalSwitches();
        loadStartupDictionaries();
        LoadFreqAndAdministration();
        return qint64(-1);
    }};
}

// The parameters come from the settings file as well as the store: the
// raw side reads that file too.
Call getSysParam()
{
    return {[] {
                GetSysParam(gSysParam);
                return qint64(-1);
            },
            {},
            {},
            [] { return QStringList{settingsFilePath(programTitle())}; }};
}

// The ward's order templates on the bench store: 300 of the ward, the first
// with 100 orders (drug orders, each main order followed by its sub-order),
// added once to a store that lacks them.
constexpr int kBenchTemplates = 300;
constexpr int kBenchTemplateOrders = 100;
const QString kLongTemplate = QStringLiteral("1001");

void ensureTemplates()
{
    SqliteConnection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from ordadm.mise_ord_master where ward_code = ?"),
                   {Demo::WardCode})
            .Fields(0)
            .Value()
            .toInt()
        >= kBenchTemplates)
        return;
    Transaction tx(db);
    for (int i = 0; i < kBenchTemplates; ++i)
        db.execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                                  " values (?,?,?,?)"),
                   {QString::number(1001 + i), QStringLiteral("基准模板%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                    QStringLiteral("JZMB%1").arg(i + 1), Demo::WardCode});
    for (int k = 0; k < kBenchTemplateOrders; ++k) {
        const int orderNo = k / 2 + 1;
        const int subNo = k % 2 + 1;
        db.execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                  " repeat_indicator, order_class, order_text, dosage, dosage_unit, administration,"
                                  " frequency, order_code, billing_attr) values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {kLongTemplate, orderNo, subNo, 0, QStringLiteral("药品"),
                    subNo == 1 ? QStringLiteral("0.9%氯化钠注射液 250ml") : QStringLiteral("青霉素 160万U"),
                    subNo == 1 ? 250 : 0.5, subNo == 1 ? QStringLiteral("ml") : QStringLiteral("g"),
                    QStringLiteral("静脉滴注"), QStringLiteral("bid"), QStringLiteral("Y0003"), 1});
    }
    tx.commit();
}

// The template list of the ward, as it opens and after every save.
Call templateList()
{
    ensureTemplates();
    gSysParam.Ward_Code = Demo::WardCode;
    auto list = std::make_shared<frmMiseList>();
    return {[list] {
        list->LoadOrderMaster();
        return qint64(list->vsMaster->Rows() - 1);
    }};
}

// A click on the template with 100 orders: its order list, every type. The
// nurse clicks in the window shown with its templates listed, whose names'
// glyphs its paint has loaded, and the press has already moved the focus to
// the list when the release clicks.
Call templateOrders()
{
    ensureTemplates();
    gSysParam.Ward_Code = Demo::WardCode;
    gSysParam.Ward_Name = Demo::WardName;  // as the start sets it
    auto list = std::make_shared<frmMiseList>();
    for (int r = 1; r < list->vsMaster->Rows(); ++r)
        if (list->vsMaster->TextMatrix(r, 0) == kLongTemplate) {
            list->vsMaster->setRow(r);
            list->vsMaster->setRowSel(r);
        }
    list->show();
    waitExposed(*list);
    list->vsMaster->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return {[list] {
        list->vsMaster_Click();
        return qint64(list->grdOrderList->Rows() - 1);
    }};
}

// A ward template of 30 orders, made once from the demo's template 1: ten
// infusions with their charge lines, each with its drug as a sub-order, and
// ten nursing and laboratory orders with theirs.
const QString kImportTemplate = QStringLiteral("2001");

void ensureImportTemplate()
{
    SqliteConnection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from ordadm.mise_ord_master where MisOrdTempNo = ?"),
                   {kImportTemplate})
            .Fields(0)
            .Value()
            .toInt()
        > 0)
        return;
    Transaction tx(db);
    db.execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                              " values (?, '导入基准模板', 'DRJZMB', ?)"),
               {kImportTemplate, Demo::WardCode});
    auto copy = [&](int no, int sub, int from, int fromSub) {
        db.execute(QStringLiteral("insert into ordadm.miseOrders select ?, ?, ?, repeat_indicator, order_class,"
                                  " order_text, dosage, dosage_unit, administration, frequency, order_code,"
                                  " freq_counter, freq_interval, freq_interval_units, freq_detail, perform_schedule,"
                                  " duration, duration_units, billing_attr, performed_by, dose_per_unit, start_time,"
                                  " enter_date_time, doctor, ordered_by from ordadm.miseOrders"
                                  " where MisOrdTempNo = '1' and order_no = ? and order_sub_no = ?"),
                   {kImportTemplate, no, sub, from, fromSub});
        db.execute(QStringLiteral("insert into ordadm.mise_order_costs select ?, ?, ?, item_no, item_class,"
                                  " item_code, item_name, item_spec, item_unit, amount, price, charge_flag"
                                  " from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = ?"
                                  " and order_sub_no = ?"),
                   {kImportTemplate, no, sub, from, fromSub});
    };
    for (int k = 1; k <= 10; ++k) {
        copy(k, 1, 2, 1);
        copy(k, 2, 2, 2);
        copy(10 + k, 1, k % 2 ? 1 : 3, 1);
    }
    tx.commit();
}

// The 30-order template imported for the patient with a long stay's orders,
// his order list open beneath: every row checked, its lines priced, entered
// and read back into the list. The call then takes the orders away again,
// so that every run enters the same orders under the same numbers.
// The orders a run that was cut off (killed, or failed under a tool) left
// entered, known by their import records: every run must meet the store as
// it was made, or the long stay's lists grow from one run to the next.
void takeBackInterruptedImports(const QString& patient)
{
    Connection& c = Database::connection();
    Recordset left = c.execute(QStringLiteral("select visit_id, new_order_no from ordadm.dbo.template_imports"
                                              " where patient_id = ?"),
                               {patient});
    std::vector<std::pair<int, int>> entered;
    for (; !left.Eof(); left.MoveNext())
        entered.emplace_back(left.Fields(0).Value().toInt(), left.Fields(1).Value().toInt());
    if (entered.empty())
        return;
    Transaction tx(*gBench->store);
    for (const auto& [visit, order] : entered)
        for (const char* table : {"order_costs", "orders"})
            c.execute(QStringLiteral("delete from ordadm.dbo.%1 where patient_id = ? and visit_id = ? and order_no = ?")
                          .arg(QLatin1String(table)),
                      {patient, visit, order});
    c.execute(QStringLiteral("delete from ordadm.dbo.template_imports where patient_id = ?"), {patient});
    tx.commit();
}

Call templateImport()
{
    ensureImportTemplate();
    takeBackInterruptedImports(middlePatient());
    gSysParam.Ward_Code = Demo::WardCode;
    gLaunch.DeptCode = Demo::Dept1;
    auto list = std::make_shared<frmOrdersList>();
    for (int i = 0; i < list->Comdept->count(); ++i)
        if (list->Comdept->itemText(i).startsWith(Demo::Dept1 + QLatin1Char('|')))
            list->Comdept->setCurrentIndex(i);
    list->mskBedNo->setText(bedOf(middlePatient()));
    bool cancel = false;
    list->mskBedNo_Validate(cancel);
    auto window = std::make_shared<FrmMiseDaoRu>();
    TemplateImportHandOver h;
    h.patient = list->patient();
    h.patientId = h.patient.patientId;
    h.doctor = QStringLiteral("张建国");
    window->openFor(h, list.get(), list->grdOrderList);
    window->comMBMC->setCurrentIndex(window->comMBMC->findText(QStringLiteral("导入基准模板")));
    window->comMBMC_Click();
    const int listed = list->grdOrderList->Rows();
    const QString patient = h.patient.patientId;
    const qint64 lastOrder = Database::connection()
                                 .execute(QStringLiteral("select max(order_no) from ordadm.dbo.orders"
                                                         " where patient_id = ? and visit_id = ?"),
                                          {patient, int(h.patient.visitId)})
                                 .Fields(0)
                                 .Value()
                                 .toLongLong();
    const int visit = h.patient.visitId;
    // What the call enters, taken away again.
    const auto takeBack = [patient, visit, lastOrder] {
        Connection& c = Database::connection();
        for (const char* table : {"order_costs", "orders"})
            c.execute(QStringLiteral("delete from ordadm.dbo.%1 where patient_id = ? and visit_id = ? and order_no > ?")
                          .arg(QLatin1String(table)),
                      {patient, visit, lastOrder});
        c.execute(QStringLiteral("delete from ordadm.dbo.template_imports where patient_id = ? and visit_id = ?"
                                 " and new_order_no > ?"),
                  {patient, visit, lastOrder});
    };
    takeBack();
    return {[list, window, listed, takeBack] {
        window->cmdSelect_Click();
        window->cmdDaoRu_Click();
        const qint64 entered = qint64(list->grdOrderList->Rows() - listed);
        takeBack();
        list->grdOrderList->setRows(listed);
        resetImportedOrders();
        window->optTypePermanent1_Click(2);
        return entered;
    }};
}

// A nurse typing the input code of 治疗项目00122 letter by letter, then a
// part of its name.
const char* const kKeystrokes[] = {"z", "zl", "zlx", "zlxm", "zlxm0", "zlxm00", "zlxm001", "zlxm0012", "zlxm00122",
                                   "治疗项目0012"};
// The same over the class of 50,000 items: 治疗项目100002, half-way down it.
const char* const kLongClassKeystrokes[] = {"z",      "zl",      "zlx",      "zlxm",      "zlxm1",
                                            "zlxm10", "zlxm100", "zlxm1000", "zlxm10000", "zlxm100002"};

// The keystroke until its pick list is painted (a long list is painted
// before all its matches are read: the row counts the rows read by then), or
// until every match is read too.
Call pinyinKeystroke(const QString& typed, bool everyMatch = false)
{
    // The window the nurse types in, shown and left to prepare its pick
    // list between events as the program's pinyin windows do.
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle(QStringLiteral("计价处理"));
    window->resize(800, 600);
    preparePickList(window.get());
    window->show();
    waitExposed(*window);
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    while (!PinyinChoiceDialog::keptBy(window.get()) && Clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return {[typed, everyMatch, window] {
                gPickers.host = window.get();
                gPickers.readAll = everyMatch;
                gPickers.lastList = 0;
                gPickers.lastRows = 1;
                InputItem item;
                InputPriceByPym(QStringLiteral("E"), typed, item);
                return gPickers.lastList > 0 ? gPickers.lastRows : qint64(item.ItemCode.isEmpty() ? 0 : 1);
            },
            [] { return gPickers.lastList; }};
}

// A ward of 300 charge-sheet templates whose first holds 60 treatments,
// added to the store the first time the row runs.
const QString kTemplateWard = QStringLiteral("T300");

void ensureChargeTemplates()
{
    Connection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from hiscomm.templet_master where ward_code = ?"), {kTemplateWard})
            .Fields(0)
            .Value()
            .toInt()
        == 300)
        return;
    Transaction tx(db);
    db.execute(QStringLiteral("delete from hiscomm.templet_master where ward_code = ?"), {kTemplateWard});
    Recordset items = db.execute(QStringLiteral(
        "select item_code, item_name, item_spec, units, price from hiscomm.price_list where item_class = 'E'"
        " order by item_code limit 60"));
    for (int t = 1; t <= 300; ++t) {
        const QString no = QString::number(100000 + t);
        db.execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = ?"), {no});
        db.execute(QStringLiteral("insert into hiscomm.templet_master (templeno, name, make_dept, input_code,"
                                  " ward_code) values (?, ?, ?, ?, ?)"),
                   {no, QStringLiteral("模板%1").arg(t), Demo::Dept1, QStringLiteral("MB%1").arg(t), kTemplateWard});
        const int count = t == 1 ? 60 : 3;
        items.MoveFirst();
        for (int i = 1; i <= count && !items.Eof(); ++i, items.MoveNext())
            db.execute(QStringLiteral("insert into hiscomm.templet_detail (templeno, item_no, item_class,"
                                      " item_code, item_name, item_spec, item_unit, amount, price, performed)"
                                      " values (?, ?, 'E', ?, ?, ?, ?, 1, ?, ?)"),
                       {no, i, items.Fields(0).Value(), items.Fields(1).Value(), items.Fields(2).Value(),
                        items.Fields(3).Value(), items.Fields(4).Value(), Demo::Dept1});
    }
    tx.commit();
}

// The template maintenance window loading the ward's tree and its first
// template's items.
Call chargeTemplateTree()
{
    ensureChargeTemplates();
    gSysParam.Ward_Code = kTemplateWard;
    GetPriceItems();
    InitDeptArray();
    auto sheet = std::make_shared<frmsetsheet>();
    return {[sheet] {
        sheet->tvTreeView->clear();
        sheet->LoadLabSheet();
        return qint64(sheet->tvTreeView->count() + sheet->vfgLabItems->Rows() - 1);
    }};
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = [] {
        std::vector<Row> r = {
            {"BedPatientList", "bed patient list", bedPatientList, {}},
            {"BillLinesWeek", "a patient's bill lines for a week", [] { return billLines(7); }, {}},
            {"OrderListBed", "order list: a bed whose patient has a long stay's orders (header, money panel, grid)",
             orderListBed, OrderList::gridFields()},
            {"OrderSheetQuery", "order sheets: the same bed's patient and his long-term sheet's lines (header, grid)",
             orderSheetQuery, {}},
            {"BillLinesWhole", "a patient's whole bill", [] { return billLines(0); }, {}},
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

// Why the bare list does not list what the program's list listed; empty when it does.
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

// Runs a row's call and its recorded statements alternately.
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
        read = bare ? bare->read(prepared) : rawRun(prepared, row);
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

// The long-term sheet of the patient with a long stay's orders as the
// preview builds it: all of it laid out and written to PDF, or, continued on
// paper, its last page alone (the last three lines to print).
void measureOrderSheet(benchmark::State& state, bool continuation)
{
    installOrderSheetLayouts();
    const auto w = orderSheetWindow();
    loadOrderSheet(*w, bedOf(middlePatient()));
    const int n = w->grdOrderList->Rows() - 1;
    if (continuation) {
        // The nurse unticks line n - 3 (space on its tick): the lines above go with it.
        FlexGrid& g = *w->grdOrderList;
        g.setRow(n - 3);
        g.setCol(0);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&g, &space);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    const QString rawPdf = dir.filePath(QStringLiteral("raw.pdf"));
    int pages = 0;
    // The whole sheet's yardstick: its pages, recorded once from the
    // program's, drawn bare into a PDF file after each build.
    RawPdf::Pages drawn;
    std::vector<double> took, bare;
    for (auto _ : state) {
        std::unique_ptr<FrmPrintPre> preview = w->previewOfTickedLines();
        const auto t0 = Clock::now();
        PrintSurface& sheet = preview->vsPrint();  // the first use builds the sheet
        if (!continuation && !sheet.exportPdf(pdf)) {
            state.SkipWithError("the sheet was not written");
            return;
        }
        const double s = seconds(Clock::now() - t0);
        pages = sheet.PageCount();
        took.push_back(s);
        state.SetIterationTime(s);
        if (continuation)
            continue;
        if (drawn.empty()) {
            try {
                drawn = recordedPages(sheet);
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                return;
            }
        }
        const auto t1 = Clock::now();
        if (!RawPdf::write(drawn, rawPdf)) {
            state.SkipWithError("the raw side's PDF was not written");
            return;
        }
        bare.push_back(seconds(Clock::now() - t1));
    }
    state.counters["pages"] = pages;
    state.counters["lines"] = n;
    QString what = QStringLiteral("order sheet, %1: %2 (%3 lines, %4 pages)")
                       .arg(continuation ? QStringLiteral("continuation build of its last page")
                                         : QStringLiteral("laid out and written to PDF"),
                            duration(median(took)))
                       .arg(n)
                       .arg(pages);
    if (!bare.empty()) {
        what += QStringLiteral("; its pages drawn bare with QPainter into a PDF file: %1 (%2)")
                    .arg(duration(median(bare)), ratio(median(took), median(bare)));
        state.counters["bare_ms"] = median(bare) * 1e3;
    }
    std::fprintf(stderr, "%s\n", qPrintable(what));
    gSheetLines[continuation] = what;  // the last run of a benchmark is its final one
}

// ------------------------------------------------------------ the first call in a new process

QString gSelf;  // this program, which the first calls start again

// nuvarel's start ends with a window painted (its main menu, or the
// window its title opens), so every action a nurse takes finds Qt's fonts
// loaded and the interface face found: a caption is painted here as well,
// before either side of a first call.
void paintAsTheStartDoes()
{
    QLabel caption(QStringLiteral("护士工作站 Nuvarel"));
    caption.show();
    // On X the window is painted only once the server has mapped it.
    waitExposed(caption);
}

// Where a row that writes PDF keeps its pages beside its statements.
QString pagesFile(const QString& statementsFile)
{
    return statementsFile + QStringLiteral(".pages");
}

// Where a row that shows a pick list keeps its title and the rows the
// program listed, beside its statements.
QString pickListFile(const QString& statementsFile)
{
    return statementsFile + QStringLiteral(".list");
}

// Under `perf record -D -1 --control=fifo:CTL,ACK` with
// NUVAREL_BENCH_PERF_CONTROL=CTL,ACK: the samples of the call alone, so
// that many first calls add up to one time profile of what they pay.
class PerfWindow {
public:
    PerfWindow()
    {
        const QList<QByteArray> fifos = qgetenv("NUVAREL_BENCH_PERF_CONTROL").split(',');
        if (fifos.size() != 2)
            return;
        control_ = ::open(fifos[0].constData(), O_WRONLY | O_CLOEXEC);
        ack_ = ::open(fifos[1].constData(), O_RDONLY | O_CLOEXEC);
    }
    ~PerfWindow()
    {
        if (control_ >= 0)
            ::close(control_);
        if (ack_ >= 0)
            ::close(ack_);
    }
    PerfWindow(const PerfWindow&) = delete;
    PerfWindow& operator=(const PerfWindow&) = delete;
    void open() { say("enable\n"); }
    void close() { say("disable\n"); }

private:
    void say(const char* what)
    {
        if (control_ < 0 || ack_ < 0)
            return;
        if (::write(control_, what, std::strlen(what)) < 0)
            return;
        char reply[8];
        [[maybe_unused]] const ssize_t n = ::read(ack_, reply, sizeof reply);
    }
    int control_ = -1;
    int ack_ = -1;
};

// In a child: the row's call, or its statements prepared and run (and its
// pages drawn, or its rows shown in a bare list); the seconds it took go to
// standard output, then, for a raw side that drew pages or showed a list,
// the seconds of its statements alone. Either side first makes the row
// ready as a window is before a nurse's action, and loads the statements
// and pages: the raw side meets the page cache and the heap the call meets.
// A setup that runs some of the call's own statements (a window that loads
// its list as it opens, the call loading it again) leaves their rows read
// once on both sides.
int runFirstCall(const QString& rowName, const QString& side, const QString& statementsFile)
{
    const Row* row = rowNamed(rowName);
    if (!row) {
        std::fprintf(stderr, "no row %s\n", qPrintable(rowName));
        return 2;
    }
    const RowStore store(*row);
    paintAsTheStartDoes();
    const Call call = row->make();
    const std::vector<std::string> statements = RawQuery::load(statementsFile);
    // A row that writes PDF: its pages, drawn after the statements.
    const RawPdf::Pages pages = RawPdf::load(pagesFile(statementsFile));
    QTemporaryDir folder;
    double took = 0;
    double read = -1;  // the statements' part, when the raw side also draws pages
    if (side == QLatin1String("program")) {
        const bool counted = std::getenv("NUVAREL_BENCH_FAULTS") != nullptr;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        PerfWindow perf;
        const auto t0 = Clock::now();
        // Under callgrind started without instrumentation: the call's
        // instructions in one dump, twenty calls after it in another.
        if (counted)
            CALLGRIND_START_INSTRUMENTATION;
        perf.open();
        call.run();
        perf.close();
        if (counted)
            CALLGRIND_DUMP_STATS_AT("first call");
        took = seconds(Clock::now() - t0);
        // The fresh pages the call touched, for a run that asks for them.
        if (counted) {
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            std::fprintf(stderr, "page faults %ld\n", after.ru_minflt - before.ru_minflt);
            if (RUNNING_ON_VALGRIND) {
                for (int i = 0; i < 20; ++i)
                    call.run();
                CALLGRIND_DUMP_STATS_AT("twenty calls after");
            }
        }
    } else {
        // A row that shows a pick list: its bare list, made ready as the
        // program's list is before the call.
        QFile listFile(pickListFile(statementsFile));
        const QStringList list =
            listFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(listFile.readAll()).split(u'\n') : QStringList();
        if (listFile.isOpen() && list.size() != 2) {
            std::fprintf(stderr, "the pick list's file %s is not a title and a row count\n",
                         qPrintable(listFile.fileName()));
            return 1;
        }
        std::unique_ptr<BarePickList> bare;
        if (list.size() == 2)
            bare = std::make_unique<BarePickList>(list[0], waitExposed);
        RawFiles files(call.files ? call.files() : QStringList());
        PerfWindow perf;
        const bool counted = std::getenv("NUVAREL_BENCH_FAULTS") != nullptr;
        const auto t0 = Clock::now();
        if (counted)
            CALLGRIND_START_INSTRUMENTATION;
        perf.open();
        RawQuery::Prepared prepared(store.handle(), statements, row->columns);
        benchmark::DoNotOptimize((bare ? bare->read(prepared) : rawRun(prepared, *row)).checksum);
        perf.close();
        if (counted)
            CALLGRIND_DUMP_STATS_AT("first call");
        const auto t1 = Clock::now();
        if (!pages.empty() && !RawPdf::write(pages, folder.filePath(QStringLiteral("raw.pdf")))) {
            std::fprintf(stderr, "the raw side's PDF was not written\n");
            return 1;
        }
        const qint64 listed = bare ? bare->show() : 0;
        if (!files.empty() && files.read() < 0) {
            std::fprintf(stderr, "the raw side could not read the call's files\n");
            return 1;
        }
        took = seconds(Clock::now() - t0);
        if (bare && QString::number(listed) != list[1]) {
            std::fprintf(stderr, "the bare list held %lld rows, the program listed %s\n", listed, qPrintable(list[1]));
            return 1;
        }
        if (!pages.empty() || bare || !files.empty())
            read = seconds(t1 - t0);
    }
    std::printf("%.9f\n", took);
    if (read >= 0)
        std::printf("%.9f\n", read);
    std::fflush(stdout);
    return 0;
}

// Each row that ran: its call and its raw statements, each the first in a
// process of its own, in turns.
void measureFirstCalls()
{
    const int samples = processSamples(11);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("NUVAREL_BENCH_KEEP_FIRST_CALLS")) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "the first calls' files are kept in %s\n", qPrintable(dir.path()));
    }
    const QString log = dir.filePath(QStringLiteral("first-calls.log"));
    for (Figures& f : gFigures) {
        if (!f.row)
            continue;
        const QString file = dir.filePath(QString::fromStdString(f.row->name).replace(u'/', u'-'));
        RawQuery::save(file, f.statements);
        // A child must draw the very pages the warm raw side drew.
        if (!f.pages.empty() &&
            (!RawPdf::save(pagesFile(file), f.pages) || !(RawPdf::load(pagesFile(file)) == f.pages))) {
            std::fprintf(stderr, "the pages of %s could not be kept for its first calls\n", f.row->name.c_str());
            return;
        }
        if (!f.pickList.isEmpty()) {
            QFile list(pickListFile(file));
            if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || list.write((f.pickList + u'\n' + QString::number(f.rows)).toUtf8()) < 0) {
                std::fprintf(stderr, "the pick list of %s could not be kept for its first calls\n", f.row->name.c_str());
                return;
            }
        }
        std::vector<double> program, raw, rawRead;
        for (int i = 0; i < samples; ++i)
            for (const char* side : {"program", "raw"}) {
                const Child c = runChild({gSelf, QStringLiteral("--first-call"), QString::fromStdString(f.row->name),
                                          QString::fromLatin1(side), file},
                                         {QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM")},
                                         log);
                const QStringList lines = QString::fromLatin1(c.output).trimmed().split(u'\n');
                bool ok = false;
                const double s = lines.value(0).toDouble(&ok);
                if (side[0] == 'r' && (!f.pages.empty() || !f.pickList.isEmpty() || !f.files.isEmpty()))
                    rawRead.push_back(lines.value(1).toDouble(&ok));
                if (c.status != 0 || !ok) {
                    std::fprintf(stderr, "first call of %s (%s) failed (exit %d): %s\n", f.row->name.c_str(), side,
                                 c.status, qPrintable(lastLines(log)));
                    return;
                }
                (side[0] == 'p' ? program : raw).push_back(s);
            }
        f.first = median(program);
        f.rawFirst = median(raw);
        f.ratioFirst = pairedRatio(program, raw);
        if (!rawRead.empty()) {
            f.rawReadFirst = median(rawRead);
            f.ratioReadFirst = pairedRatio(program, rawRead);
        }
        std::fprintf(stderr, "first call, %s: %s, raw %s, ratio %.3f\n", f.path.c_str(), qPrintable(duration(f.first)),
                     qPrintable(duration(f.rawFirst)), f.ratioFirst);
    }
}

// ------------------------------------------------------------ the pick lists on X

// The figures a row's line carries after its path, in this order.
constexpr double Figures::* kFigureNumbers[] = {&Figures::now,     &Figures::raw,      &Figures::rawEachCall,
                                                &Figures::first,   &Figures::rawFirst, &Figures::list,
                                                &Figures::rawRead, &Figures::rawReadFirst, &Figures::ratioNow,
                                                &Figures::ratioFirst, &Figures::ratioRead, &Figures::ratioReadFirst};

// The figures of the rows, a line each, for the run that started this
// process (the rows with a pick list, run on X).
void writeFigures(const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "the figures could not be written to %s\n", qPrintable(file));
        return;
    }
    for (const Figures& f : gFigures) {
        QStringList line{QString::fromStdString(f.path)};
        for (double Figures::*number : kFigureNumbers)
            line.append(QString::number(f.*number, 'g', 17));
        line << QString::number(f.rows) << QString::number(f.rawRows);
        out.write(line.join(u'\t').toUtf8() + '\n');
    }
}

std::vector<Figures> readFigures(const QString& file)
{
    std::vector<Figures> all;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return all;
    const qsizetype numbers = qsizetype(std::size(kFigureNumbers));
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QStringList v = QString::fromUtf8(line).split(u'\t');
        if (v.size() != numbers + 3)
            continue;
        Figures f;
        f.path = v[0].toStdString();
        for (qsizetype i = 0; i < numbers; ++i)
            f.*kFigureNumbers[i] = v[1 + i].toDouble();
        f.rows = v[numbers + 1].toLongLong();
        f.rawRows = v[numbers + 2].toLongLong();
        f.onX = true;
        all.push_back(std::move(f));
    }
    return all;
}

// A nurse's pick lists are shown by an X server, and mapping and painting
// them there costs what the offscreen platform does not: the rows that
// showed one run again, warm and as first calls, in a process of this
// program on the bench's X server (with the run's benchmark options), and
// their figures become rows of their own in the table.
void measurePickListsOnX()
{
    QStringList names;
    for (const Figures& f : gFigures)
        if (f.row && f.list >= 0)
            names.append(QString::fromStdString(f.row->name));
    if (names.isEmpty())
        return;
    const XDisplay& x = XDisplay::instance();
    if (!x.ok()) {
        std::fprintf(stderr, "no X server (Xvfb) or no session bus (dbus-daemon): the pick lists were not shown on X\n");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("figures"));
    QStringList argv{gSelf};
    for (const QString& flag : gRun.benchmarkFlags)
        if (!flag.startsWith(QLatin1String("--benchmark_filter=")) && !flag.startsWith(QLatin1String("--benchmark_out")))
            argv.append(flag);
    argv << QStringLiteral("--benchmark_filter=^(%1)(/|$)").arg(names.join(u'|')) << QStringLiteral("--figures=") + file;
    std::fprintf(stderr, "\nThe rows with a pick list again, shown on X (Xvfb):\n");
    std::fflush(stdout);
    std::fflush(stderr);
    const Child c = runChild(argv, x.environment(), QString(), -1);
    std::vector<Figures> onX = readFigures(file);
    if (c.status != 0 || onX.empty()) {
        std::fprintf(stderr, "the run of the pick lists on X failed (exit %d)\n", c.status);
        return;
    }
    for (Figures& f : onX)
        gFigures.push_back(std::move(f));
}

// ------------------------------------------------------------ tasks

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
    // Run in turn with the two others on the starts to the menu.
    const std::optional<Side> plain =
        list ? std::nullopt : std::optional<Side>(Side{QString::fromUtf8(BuildPaths::bareWindow), {}, screenEnv});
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
        // first paint, its rows all read before it shows.
        bare = Side{QString::fromUtf8(BuildPaths::bareTask),
                    {storeFolder, statements, task.columns.join(u','), task.view, pause},
                    screenEnv + QStringList{painted[0]}};
        state.counters["rows"] = rows;
    }
    if (const Started s = startUntilShown(bare, bareHome.path()); s.shown.isEmpty())
        return fail(QStringLiteral("the yardstick program"), s, bareHome.path());
    if (plain)
        if (const Started s = startUntilShown(*plain, bareHome.path()); s.shown.isEmpty())
            return fail(QStringLiteral("the bare Qt window"), s, bareHome.path());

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
        if (plain) {
            const Started p = startUntilShown(*plain, bareHome.path());
            if (p.shown.isEmpty())
                return fail(QStringLiteral("the bare Qt window"), p, bareHome.path());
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
    f.yardstick = list ? "bare task window" : "bare menu window";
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
    if (plain) {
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
    for (const Task& task : tasks())
        for (const Screen screen : {Screen::Offscreen, Screen::X})
            benchmark::RegisterBenchmark((task.name + (screen == Screen::X ? "/X" : "/offscreen")).c_str(),
                                         [&task, screen](benchmark::State& state) { measureTask(state, task, screen); })
                ->UseManualTime()
                ->Unit(ms)
                ->Iterations(processSamples(24));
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
    deferStyleExtensionIcons();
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
