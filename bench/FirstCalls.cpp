// Every row as the first call in a new process, and the rows with a pick list
// again on an X server.

#include "HospitalBench.h"

#include "BarePickList.h"
#include "QtSqlPeer.h"
#include "RawFiles.h"

#include <QLabel>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace HospitalBench {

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
        // A set's yardstick: Qt's SQLite driver with its connection open, as
        // the program's store is.
        std::unique_ptr<QtSqlPeer> peer;
        if (row->qtSqlPeer)
            peer = std::make_unique<QtSqlPeer>(store.folder());
        PerfWindow perf;
        const bool counted = std::getenv("NUVAREL_BENCH_FAULTS") != nullptr;
        const auto t0 = Clock::now();
        if (counted)
            CALLGRIND_START_INSTRUMENTATION;
        perf.open();
        if (peer) {
            if (!peer->prepare(statements) || peer->run().rows < 0) {
                std::fprintf(stderr, "the QtSql yardstick: %s\n", qPrintable(peer->fault()));
                return 1;
            }
        } else {
            RawQuery::Prepared prepared(store.handle(), statements, row->columns);
            benchmark::DoNotOptimize((bare ? bare->read(prepared) : rawRun(prepared, *row)).checksum);
        }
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

}  // namespace HospitalBench
