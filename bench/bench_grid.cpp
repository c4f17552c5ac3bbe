// How long the grid takes to be refilled with a long list, away from any
// store: what is left of a list window's load once its lines are read and
// packed. Rows: lines written; the second argument 1 refills a grid that
// already shows as many lines (a query run again).

#include "platform/FlexGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCols = 20;

// The fee lines' look: a handful of short texts, money, a time.
std::vector<QString> lineTexts(int n)
{
    std::vector<QString> packed;
    packed.reserve(size_t(n));
    QString texts[kCols];
    QStringView views[kCols];
    for (int i = 0; i < n; ++i) {
        texts[0] = QStringLiteral("西药");
        texts[1] = QStringLiteral("阿莫西林胶囊%1").arg(i % 300);
        texts[2] = QStringLiteral("0.25g*24");
        texts[3] = QStringLiteral("盒");
        texts[4] = QString::number(12.5 + i % 17, 'f', 2);
        texts[5] = QString::number(1 + i % 3);
        texts[6] = QString::number((12.5 + i % 17) * (1 + i % 3), 'f', 2);
        texts[7] = QStringLiteral("西药房");
        texts[8] = QStringLiteral("内科");
        texts[9] = QStringLiteral("张三");
        texts[10] = QStringLiteral("2024-03-05 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
        texts[11] = QString::number(i + 1);
        for (int c = 12; c < kCols; ++c)
            texts[c] = QString::number(c * 1000 + i % 7);
        for (int c = 0; c < kCols; ++c)
            views[c] = texts[c];
        packed.push_back(*packedRow(views, kCols));
    }
    return packed;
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

void refill(FlexGrid& g, const std::vector<QString>& lines)
{
    std::vector<QString> taken = lines;
    g.setRedraw(false);
    g.refillRows(1, int(taken.size()), [&](int row) { g.setPackedRow(row, std::move(taken[size_t(row - 1)])); });
    g.setRedraw(true);
}

void BM_GridRefill(benchmark::State& state)
{
    const std::vector<QString> lines = lineTexts(int(state.range(0)));
    const bool again = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<FlexGrid>();
        layOut(*g);
        if (again)
            refill(*g, lines);
        state.ResumeTiming();
        refill(*g, lines);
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
