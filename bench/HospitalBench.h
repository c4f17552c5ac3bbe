#pragma once

// What the parts of bench_hospital share: the timing and ratio helpers, the
// child processes and the X display, the figures of a run and its summary,
// and a row's call beside its raw side. The rows themselves live by kind of
// path (ListPaths.cpp, PrintPaths.cpp, LookupPaths.cpp, TemplatePaths.cpp),
// the first calls in FirstCalls.cpp, the tasks in Tasks.cpp.

#include "RawPdf.h"
#include "RawQuery.h"

#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "servers/PickerServices.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class BarePickList;
class QTemporaryDir;
class SqliteConnection;
class UiRecorder;
struct sqlite3;

namespace HospitalBench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d);
double median(std::vector<double> values);
// Samples of a measurement made of processes: NUVAREL_BENCH_PROCESSES, else
// `fallback`.
int processSamples(int fallback);
QString duration(double s);
QString ratio(double now, double yardstick);
// The median of the ratios of samples taken in turns (a program's call and
// its yardstick's right after it): a burst of load from elsewhere on the
// machine slows both of a turn alike, where the ratio of the two medians can
// set one side's slow turns against the other side's fast ones. 0: no pair.
std::vector<double> turnRatios(const std::vector<double>& now, const std::vector<double>& yardstick);
double pairedRatio(const std::vector<double>& now, const std::vector<double>& yardstick);
QString ratio(double r);
QString megabytes(double kb);

// ------------------------------------------------------------ child processes

struct Child {
    double seconds = 0;  // from the spawn to the end
    int status = -1;     // the exit code; -1 when it did not exit
    QByteArray output;   // what it wrote to its standard output
};

// Starts argv[0] (looked up in PATH when it has no slash) with the bench's
// environment changed by `env`. The child's descriptor `into` writes to a
// pipe whose reading end goes to `readEnd` (no pipe when `into` is negative);
// its standard error, and its standard output when that is not `into`, are
// appended to `log` (an empty `log`: they stay the bench's). Answers the
// child's id, 0 when it could not be started.
pid_t spawnPiped(const QStringList& argv, const QStringList& env, int into, const QString& log, int& readEnd);
// Starts the program as spawnPiped does, with its standard output read back
// (`into` -1: left to the bench's, as its standard error is when `log` is
// empty), and waits for its end.
Child runChild(const QStringList& argv, const QStringList& env, const QString& log, int into = 1);
// The last lines of a child's log, for a fault it reported.
QString lastLines(const QString& log);

extern QString gSelf;  // this program, which the first calls and the task recordings start again

// An X server of our own, with a session bus beside it, as a desktop has
// both: started on first use, ended with the bench.
class XDisplay
{
public:
    static XDisplay& instance();
    bool ok() const { return !display_.isEmpty() && !bus_.isEmpty(); }
    QStringList environment() const
    {
        return {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display_,
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus_};
    }
    ~XDisplay();

private:
    XDisplay();
    static QString startServer(const QStringList& argv, pid_t& pid);

    QString display_, bus_;
    pid_t x_pid_ = 0, bus_pid_ = 0;
};

// Whether this process shows its windows on an X server: the pick lists
// are then mapped and painted by a real display server, as a nurse sees
// them. So does the whole run with NUVAREL_BENCH_SCREEN=x, and the process
// that runs the rows with a pick list again on X. The first-call children
// inherit the display.
bool onX();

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
    bool qtSql = false;  // raw and rawFirst are the QtSql peer's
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
        return (onX || (HospitalBench::onX() && list >= 0)) ? path + ", X (Xvfb)" : path;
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
    // The second yardstick, run in turn with the two: the bare Qt window
    // without text beside a start to the menu, the bare table (the list's
    // rows in a table view alone) beside a list; 0: not run.
    std::string plainName;
    double plain = 0, plainKb = 0, plainRatio = 0, plainKbRatio = 0;
};

// The bill lines' billing times read as the program reads them (their
// stored date and time) beside a reader that makes each a local QDateTime,
// in turns in the same process (DateReaders.cpp).
struct DateReaderFigures {
    std::string path;
    qint64 lines = 0;
    double now = 0, idiom = 0;  // seconds, medians
    double ratio = 0;           // median of the turns' ratios, now to idiom
    double gain = 0;            // median of the turns' idiom - now, seconds
};

extern std::vector<Figures> gFigures;  // in the order the benchmarks first ran
extern std::vector<DateReaderFigures> gDateReaders;
extern std::vector<TaskFigures> gTasks;
extern std::map<bool, QString> gSheetLines;  // the order sheet laid out: whole (false), its continuation (true)

// What the run's table tells beside its figures, and where it goes.
struct RunFacts {
    Clock::time_point started = Clock::now();
    double loadAtStart[3] = {};
    QString markdown;            // --markdown=<file>: the table written there too
    QString figures;             // --figures=<file>: the rows' figures written there for the run that started this one
    QStringList benchmarkFlags;  // the Google Benchmark options the run was given
};
extern RunFacts gRun;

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

// The tables to standard output, and to the --markdown file when one was named.
void printSummary(const DemoScale& scale);

// ------------------------------------------------------------ the store and the program state

struct Bench {
    DemoScale scale;
    std::shared_ptr<SqliteConnection> store;
    std::shared_ptr<SqliteConnection> longClass;  // opened for the rows that need it
    std::shared_ptr<SqliteConnection> longBill;
    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<UiRecorder> ui;
};
extern Bench* gBench;

// Until a window is exposed (on X: mapped by the server), within 2 seconds.
void waitExposed(QWidget& w);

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

    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) override;
    std::optional<CodeChoice> chooseCode(Recordset&, const QString&, qint64) override { return std::nullopt; }
    std::optional<SpecChoice> chooseSpec(Recordset, const QString&) override { return std::nullopt; }
    std::optional<PhamStockChoice> choosePhamStock(Recordset&) override { return std::nullopt; }
};
extern ShownPickers gPickers;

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
    // The call reads a set through the program's SQL server and takes every
    // field by name: its yardstick is the same statements read through
    // QtSql (QtSqlPeer.h), not the C API.
    bool qtSqlPeer = false;
};

// The raw side of a row: its statements prepared once, their rows kept (or
// only read).
RawQuery::Read rawRun(RawQuery::Prepared& prepared, const Row& row);

// The store a row reads, installed as the program's store while it runs.
class RowStore
{
public:
    explicit RowStore(const Row& row);
    ~RowStore();
    sqlite3* handle() const;
    QString folder() const;

private:
    std::shared_ptr<SqliteConnection> store_;
};

const std::vector<Row>& rows();
const Row* rowNamed(const QString& name);
// Why the bare list does not list what the program's list listed; empty when it does.
QString listedFault(const BarePickList& bare, const std::vector<std::array<QString, 3>>& listed);
// Runs a row's call and its recorded statements alternately.
void measure(benchmark::State& state, const Row& row);

// ------------------------------------------------------------ the paths, by kind

// What the rows of several kinds share.
QString middlePatient();
QString bedOf(const QString& patient, Connection& store = Database::connection());
// A generated 治疗 item (class E: every fourth generated item) half-way
// down the price list.
QString middleItemCode();

// Lists (ListPaths.cpp).
// The fields of a patient's bill lines that the charge sheet and the fee
// detail query list.
QStringList billLineFields();
// The raw side of the lists of bill lines: the rows of the statement that
// reads billLineFields() kept a struct a line, in a plain vector.
RawQuery::Read keepBillLines(RawQuery::Prepared& prepared);
Call bedPatientList();
// A patient's bill lines of the last `days` days (0: his whole stay): as
// the windows read them (InpBillDetails into BillLines), and as a set read
// through the program's SQL server with every field taken by name.
Call billLines(int days);
Call billLinesAsSet(int days);
Call orderListBed();
Call feeDetailWhole(const QString& patient);
Call workloadMonth();
Call chargeSheetQuery(bool summary);
Call chargeSheetSave();
Call stockQuery();
Call criticalValuesMonth(bool lab);
void labMonthStatement();

// Order sheets and print (PrintPaths.cpp).
Call orderSheetQuery();
Call feeListWeek();
Call feeDetailListPdf();
void measureOrderSheet(benchmark::State& state, bool continuation);

// Look-ups (LookupPaths.cpp).
Call priceItemByCode();
Call startupDictionaries();
Call getSysParam();
Call pinyinKeystroke(const QString& typed, bool everyMatch = false);

// Templates (TemplatePaths.cpp).
Call templateList();
Call templateOrders();
Call templateImport();
Call chargeTemplateTree();

// ------------------------------------------------------------ processes of their own

// FirstCalls.cpp.
int runFirstCall(const QString& rowName, const QString& side, const QString& statementsFile);
void measureFirstCalls();
void writeFigures(const QString& file);
void measurePickListsOnX();

// DateReaders.cpp.
void registerDateReaders();

// Tasks.cpp.
int recordTask(const QString& commandLine, const QString& view, const QString& file);
void registerTasks();

}  // namespace HospitalBench
