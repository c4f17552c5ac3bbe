// The bench's own instruments: medians and ratios of turns, the child
// processes it starts (and the X display it starts for them), and the table
// of the run's figures.

#include "HospitalBench.h"

#include "HospitalStore.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, walked by environmentWith to build each child's environment.
extern char** environ;

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace HospitalBench {

// Floating seconds from a clock duration, e.g. 1,500 µs gives 0.0015.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Takes its vector by value, so sorting leaves the caller's turns in their order. An empty vector
// gives 0, which duration() and ratio() print as "-". An odd count takes the middle value, {3, 1,
// 2} gives 2; an even count averages the two middle ones, {4, 1, 3, 2} gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// NUVAREL_BENCH_PROCESSES overrides the caller's count. qEnvironmentVariableIntValue answers 0
// when the variable is unset or not a number, so that case, like a negative value, falls back.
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

// One decimal, e.g. 3 ms against 2 ms gives "1.5x". If either side is not positive it prints "-"
// rather than dividing.
QString ratio(double now, double yardstick)
{
    return now > 0 && yardstick > 0 ? QStringLiteral("%1x").arg(now / yardstick, 0, 'f', 1) : QStringLiteral("-");
}

// Pairs the i-th figure of each side, the same turn, and stops at the shorter list. It drops any
// turn where a side is not positive, so a turn without a figure yields neither a zero nor an
// infinite ratio.
std::vector<double> turnRatios(const std::vector<double>& now, const std::vector<double>& yardstick)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < now.size() && i < yardstick.size(); ++i)
        if (now[i] > 0 && yardstick[i] > 0)
            ratios.push_back(now[i] / yardstick[i]);
    return ratios;
}

// The median of the per-turn ratios, not the ratio of the two medians, so a turn slowed on both
// sides moves its own ratio only. Example: turns (2, 1), (3, 2) and (10, 4) give ratios 2, 1.5 and
// 2.5, and the median is 2.
double pairedRatio(const std::vector<double>& now, const std::vector<double>& yardstick)
{
    return median(turnRatios(now, yardstick));
}

// For a ratio already computed. A non-positive value, such as pairedRatio's 0 when no turn paired,
// prints "-".
QString ratio(double r)
{
    return r > 0 ? QStringLiteral("%1x").arg(r, 0, 'f', 1) : QStringLiteral("-");
}

// Kilobytes shown as megabytes, e.g. 2048 gives "2.0 MB"; non-positive prints "-".
QString megabytes(double kb)
{
    return kb > 0 ? QStringLiteral("%1 MB").arg(kb / 1024, 0, 'f', 1) : QStringLiteral("-");
}

// ------------------------------------------------------------ child processes

// The bench's environment with `set` (KEY=value each) in place of the same
// keys.
std::vector<QByteArray> environmentWith(const QStringList& set)
{
    // Each key is kept with its "=" so the match covers the whole key: overriding FOO drops
    // "FOO=..." but not "FOOBAR=...". An entry without "=" counts as a key on its own.
    QStringList keys;
    for (const QString& entry : set)
        keys.append(entry.section(u'=', 0, 0) + u'=');
    std::vector<QByteArray> env;
    // Inherited entries keep their order unless their key is overridden; the entries of `set`
    // follow. With an empty `set` the whole environment is copied.
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (std::none_of(keys.begin(), keys.end(), [&](const QString& k) { return entry.startsWith(k); }))
            env.push_back(*e);
    }
    for (const QString& entry : set)
        env.push_back(entry.toLocal8Bit());
    return env;
}

// Answers the child's pid, or 0 when the pipe or the spawn failed. Arguments and environment are
// held as local 8-bit texts, so the char pointers handed to posix_spawnp stay valid through the
// call. readEnd becomes the pipe's read end, or -1 when `into` is negative.
pid_t spawnPiped(const QStringList& argv, const QStringList& env, int into, const QString& log, int& readEnd)
{
    std::vector<QByteArray> texts;
    for (const QString& a : argv)
        texts.push_back(a.toLocal8Bit());
    // The count of argv's texts, where texts switches from arguments to environment.
    const size_t argc = texts.size();
    for (QByteArray& e : environmentWith(env))
        texts.push_back(std::move(e));
    std::vector<char*> args, envp;
    // Both pointer arrays end with nullptr, as posix_spawnp requires.
    for (size_t i = 0; i < texts.size(); ++i)
        (i < argc ? args : envp).push_back(texts[i].data());
    args.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);

    int fds[2] = {-1, -1};
    // The pipe is close-on-exec so no other child inherits it. The child's copy at `into` comes
    // from dup2, which clears that flag.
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
    // Standard output and error go to the log, opened for appending, except the one carrying the
    // pipe. With an empty log they stay the bench's own; startServer passes /dev/null to discard
    // the servers' output.
    for (int fd : {1, 2})
        if (fd != into && !log.isEmpty())
            posix_spawn_file_actions_addopen(&actions, fd, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0], so the servers are found by bare name. A failed
    // spawn is reported as pid 0.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so the read end meets end of file once no process holds the
    // pipe open for writing.
    if (into >= 0)
        close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// All output is read until end of file before waitpid, so a child that fills the pipe is never
// left blocked while the parent waits. Interrupted reads and waits are retried. status is -1 for a
// child ended by a signal, and seconds include the spawn.
Child runChild(const QStringList& argv, const QStringList& env, const QString& log, int into)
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

// The program that runChild starts as a child of this bench, both for first calls and for the run
// on X.
QString gSelf;

// A function-local static: Xvfb and dbus-daemon start on the first call only, and are stopped by
// the destructor at exit.
XDisplay& XDisplay::instance()
{
    static XDisplay display;
    return display;
}

// The bus goes first, then the X server. Each gets SIGTERM and is waited for, so neither is left
// running or unreaped.
XDisplay::~XDisplay()
{
    for (pid_t pid : {bus_pid_, x_pid_})
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
}

// Xvfb writes its display number to descriptor 3 once it accepts clients, so display_ becomes ":N"
// only for a server that is ready. If no number arrives, display_ stays empty.
XDisplay::XDisplay()
{
    const QString number = startServer(QStringLiteral("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset")
                                           .split(u' '),
                                       x_pid_);
    if (!number.isEmpty())
        display_ = u':' + number;
    bus_ = startServer(QStringLiteral("dbus-daemon --session --nofork --print-address=3").split(u' '), bus_pid_);
}

// Starts a server that writes one line to its descriptor 3 once it serves
// (Xvfb its display number, dbus-daemon its address); answers that line,
// empty when it gave none.
QString XDisplay::startServer(const QStringList& argv, pid_t& pid)
{
    // Reads byte by byte up to the newline so it returns as soon as the server announces itself. A
    // server that keeps running gives no end of file to wait for.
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

// True only when QT_QPA_PLATFORM is exactly "xcb".
bool onX()
{
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb");
}

// ------------------------------------------------------------ the summary

std::vector<Figures> gFigures;
std::vector<TaskFigures> gTasks;
// Printed at the end of the summary in key order, false before true.
std::map<bool, QString> gSheetLines;
RunFacts gRun;

namespace {

// Whether a row met the goal it is held to (bench/README.md, "Goals"): "met",
// or what missed it.
QString goalOf(const Figures& f)
{
    // Rows of 100,000 lines and QtSql rows have fixed ratio limits. Any other row also meets the
    // warm goal when its raw time is under 0.2 ms and the gap is at most 0.1 ms: raw 0.15 ms and
    // now 0.24 ms gives a ratio of 1.6, yet the goal is met.
    const std::string name = f.row ? f.row->name : std::string();
    bool warm = true, first = true;
    if (name == "FeeDetailLongBill" || name == "ChargeSheetDetails") {
        // A list of 100,000 lines.
        warm = f.ratioNow <= 1.2;
        first = f.ratioFirst <= 1.2;
    } else if (f.qtSql) {
        // A set read by name, against QtSql.
        warm = f.ratioNow <= 1.0;
        first = f.ratioFirst <= 1.0;
    } else {
        warm = f.ratioNow <= 1.5 || (f.raw < 0.2e-3 && f.now - f.raw <= 0.1e-3);
        first = f.ratioFirst <= 1.5 || f.first - f.rawFirst <= 5e-3;
    }
    // A keystroke with its pick list on X: a nurse waits no more than 10 ms,
    // the first included.
    const bool keystrokeOnX = f.list >= 0 && f.shownPath() != f.path;
    const bool tenMs = !keystrokeOnX || (f.now <= 10e-3 && f.first <= 10e-3);
    QStringList missed;
    if (!warm)
        missed << QStringLiteral("warm");
    if (!first)
        missed << QStringLiteral("first call");
    if (!tenMs)
        missed << QStringLiteral("10 ms");
    return missed.isEmpty() ? QStringLiteral("met") : QStringLiteral("not met: ") + missed.join(QStringLiteral(", "));
}

// Time and peak memory are each held to a ratio of at most 1.2.
QString taskGoalOf(const TaskFigures& t)
{
    QStringList missed;
    if (t.ratio > 1.2)
        missed << QStringLiteral("time");
    if (t.kbRatio > 1.2)
        missed << QStringLiteral("memory");
    return missed.isEmpty() ? QStringLiteral("met") : QStringLiteral("not met: ") + missed.join(QStringLiteral(", "));
}

}  // namespace

// The tables of the run as Markdown, ready for bench/README.md: a line that says
// what ran where (the store, the cores, the load when the run started and at
// its end, how long it took), the paths, the tasks.
QString summaryText(const DemoScale& scale)
{
    // getloadavg fills the 1, 5 and 15 minute averages. The array starts zeroed, so a failed call
    // prints zeros.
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
        text += QStringLiteral("| path | now | yardstick | ratio | raw, prepared per call | first call | "
                               "yardstick, first call | ratio | of which pick list | rows | goal |\n"
                               "|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (const Figures& f : gFigures) {
        QString rows = QStringLiteral("-");
        // The raw count appears in parentheses only when both sides counted and differ, e.g. "120
        // (raw 118)".
        if (f.rows >= 0)
            rows = f.rawRows >= 0 && f.rawRows != f.rows ? QStringLiteral("%1 (raw %2)").arg(f.rows).arg(f.rawRows)
                                                         : QString::number(f.rows);
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 |\n")
                    .arg(QString::fromStdString(f.shownPath()), duration(f.now), duration(f.raw),
                         ratio(f.ratioNow), duration(f.rawEachCall), duration(f.first), duration(f.rawFirst),
                         ratio(f.ratioFirst), f.list >= 0 ? duration(f.list) : QStringLiteral("-"), rows)
                    .arg(goalOf(f));
    }
    if (std::any_of(gFigures.begin(), gFigures.end(), [](const Figures& f) { return f.qtSql; }))
        text += QStringLiteral("\nThe rows named \"QtSql yardstick\": their yardstick is the same statements read "
                               "through QtSql (Qt's SQLite driver on the same store files, a QSqlQuery prepared once "
                               "a statement, every field of every row taken by name into a QVariant, a date-time "
                               "made a QDateTime); every other row's is its statements prepared once and read "
                               "through SQLite's C API.\n");
    // The rows that write PDF, or read files beside the store, have a raw
    // side of more than statements: the statements' own figures stay in view.
    const auto statementsAlone = [](const Figures& f) {
        // A negative rawReadFirst means no first call was measured and prints "-".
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
        // Skips rows without a pick list time, negative, and those whose list took no measured
        // time. It also skips rows with no figure for the statements alone.
        if (f.list <= 0 || f.rawRead < 0)
            continue;
        // std::exchange answers the old value, so the table's heading is written before the first
        // such row only.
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
                               "yardstick's | ratio | goal |\n"
                               "|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (const TaskFigures& t : gTasks)
        text += QStringLiteral("| %1 | %2 | %3 | %4 %5 | %6 | %7–%8 | %9 | %10 | %11 | %12 |\n")
                    .arg(QString::fromStdString(t.path), QString::fromStdString(t.screen), duration(t.now),
                         QString::fromStdString(t.yardstick), duration(t.bare), ratio(t.ratio),
                         QString::number(t.lowRatio, 'f', 2), QString::number(t.highRatio, 'f', 2),
                         megabytes(t.nowKb), megabytes(t.bareKb), ratio(t.kbRatio))
                    .arg(taskGoalOf(t));
    // The second yardstick of each task stays in view: the starts' bare
    // window without text, the lists' bare table.
    bool plainShown = false;
    for (const TaskFigures& t : gTasks) {
        if (t.plain <= 0)
            continue;
        // One blank line before the first of these lines only.
        if (!plainShown)
            text += u'\n';
        plainShown = true;
        text += QStringLiteral("%1, %2: %3 took %4 (ratio to it %5), peak memory %6 (ratio %7).\n")
                    .arg(QString::fromStdString(t.path), QString::fromStdString(t.screen),
                         QString::fromStdString(t.plainName), duration(t.plain), ratio(t.plainRatio),
                         megabytes(t.plainKb), ratio(t.plainKbRatio));
    }
    // What the bill lines' own date reader saves against the one idiom.
    if (!gDateReaders.empty())
        text += QStringLiteral("\nThe bill lines' billing times, read as the program reads them (the stored text's "
                               "date and time) and through a local QDateTime as every other date is read, in turns "
                               "in the same process:\n\n"
                               "| read | lines | as read now | through QDateTime | ratio | gained |\n"
                               "|---|---|---|---|---|---|\n");
    for (const DateReaderFigures& d : gDateReaders)
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                    .arg(QString::fromStdString(d.path))
                    .arg(d.lines)
                    .arg(duration(d.now), duration(d.idiom), ratio(d.ratio),
                         d.gain > 0 ? duration(d.gain) : QStringLiteral("%1 ms").arg(d.gain * 1e3, 0, 'f', 3));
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
    // Without a --markdown file the tables go to standard output only.
    if (gRun.markdown.isEmpty())
        return;
    QFile file(gRun.markdown);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        std::fprintf(stderr, "the table could not be written to %s\n", qPrintable(gRun.markdown));
}

}  // namespace HospitalBench
