// How long the grid takes to be refilled with a long list, away from any
// store: what is left of a list window's load once its lines are read into
// typed records. Rows: lines shown; the second argument 1 refills a grid
// that already shows as many lines (a query run again).

#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"

#include <QApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCols = 20;

// The fee lines' look: a handful of short texts, money, a time.
struct Line
{
    QString itemClass;
    QString name;
    QString itemSpec;
    QString unit;
    Currency price;
    int quantity = 0;
    Currency amount;
    QString pharmacy;
    QString dept;
    QString doctor;
    QDateTime billed;
    int number = 0;
    int code = 0;
};

std::vector<Line> makeLines(int n)
{
    std::vector<Line> lines;
    lines.reserve(size_t(n));
    const QString itemClass = QStringLiteral("西药");
    const QString itemSpec = QStringLiteral("0.25g*24");
    const QString unit = QStringLiteral("盒");
    const QString pharmacy = QStringLiteral("西药房");
    const QString dept = QStringLiteral("内科");
    const QString doctor = QStringLiteral("张三");
    for (int i = 0; i < n; ++i) {
        Line& line = lines.emplace_back();
        line.itemClass = itemClass;
        line.name = QStringLiteral("阿莫西林胶囊%1").arg(i % 300);
        line.itemSpec = itemSpec;
        line.unit = unit;
        line.price = Currency::fromRaw(125000 + qint64(i % 17) * 10000);
        line.quantity = 1 + i % 3;
        line.amount = Currency::fromRaw(line.price.raw() * line.quantity);
        line.pharmacy = pharmacy;
        line.dept = dept;
        line.doctor = doctor;
        line.billed = QDateTime(QDate(2024, 3, 5), QTime(10, i % 60));
        line.number = i + 1;
        line.code = i % 7;
    }
    return lines;
}

QString lineText(const Line& line, int col)
{
    switch (col) {
    case 0: return line.itemClass;
    case 1: return line.name;
    case 2: return line.itemSpec;
    case 3: return line.unit;
    case 4: return line.price.toString();
    case 5: return QString::number(line.quantity);
    case 6: return line.amount.toString();
    case 7: return line.pharmacy;
    case 8: return line.dept;
    case 9: return line.doctor;
    case 10: return line.billed.toString(u"yyyy-MM-dd HH:mm:ss");
    case 11: return QString::number(line.number);
    default: return QString::number(col * 1000 + line.code);
    }
}

void layOut(FlexGrid& g)
{
    g.setCols(kCols);
    g.setFixedRows(1);
    g.setSelectionMode(flexSelectionByRow);
    for (int c = 0; c < kCols; ++c) {
        g.setColHidden(c, c > 10);
        if (c <= 10)
            g.setColWidth(c, 1000);
    }
    g.setColFormat(4, QStringLiteral("###,##0.00"));
}

// The records read, as a list hands them to its grid.
std::shared_ptr<TypedRows<Line>> readLines(const std::vector<Line>& lines)
{
    return std::make_shared<TypedRows<Line>>(lines, lineText);
}

void refill(FlexGrid& g, std::shared_ptr<TypedRows<Line>> read)
{
    g.setRedraw(false);
    g.setRowSource(1, std::move(read));
    g.setRedraw(true);
}

void BM_GridRefill(benchmark::State& state)
{
    const std::vector<Line> lines = makeLines(int(state.range(0)));
    const bool again = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<FlexGrid>();
        layOut(*g);
        if (again)
            refill(*g, readLines(lines));
        std::shared_ptr<TypedRows<Line>> read = readLines(lines);
        state.ResumeTiming();
        refill(*g, std::move(read));
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(lines.size());
}
BENCHMARK(BM_GridRefill)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
