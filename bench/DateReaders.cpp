// The bill lines' billing times read two ways in the same process: as the
// program reads them (the stored text's date and time, no local date-time
// made of each), and through the one date idiom every other read uses (a
// local QDateTime by the stored-date path), so that what the second reader
// saves on the reads a nurse waits for is measured rather than assumed.

#include "HospitalBench.h"

#include "HospitalStore.h"

#include "core/BillLines.h"
#include "db/SqliteConnection.h"
#include "platform/StoredValues.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/RowShape.h"

#include <QList>

#include <utility>

namespace HospitalBench {

std::vector<DateReaderFigures> gDateReaders;

namespace {

// A bill line as it would be kept with its billing time a local date-time.
struct IdiomBillLine
{
    QString classCode, itemName, itemSpec, units;
    double quantity = 0;
    Currency price, costs, charges;
    QString performedBy, orderedBy, operatorName;
    QDateTime time;
    qint32 itemNo = 0;
    QString itemCode, inpClass, rcptNo;
    qint32 redNo = 0;
    quint8 unread = 0;
};

struct IdiomBillLines
{
    QList<IdiomBillLine> lines;
    BillNames names;
    QString chargesPlace;
};

// readBillLines (core/BillLines.cpp) with one change: the billing time read
// by ShapedRow::Date, as every other date of the program is.
IdiomBillLines readThroughTheIdiom(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                   const QDateTime& start, const QDateTime& end)
{
    enum { Class, Name, Spec, Unit, Amount, Costs, Charges, Performed, Ordered, Operator, Time, ItemNo, ItemCode,
           InpClass, Rcpt, RedNo, Price };
    IdiomBillLines read;
    read.names = BillNames::ofDictionaries();
    server.eachFind(patientId, visitId, start, end, std::nullopt, [&](RowShape::ShapedRow& row) {
        IdiomBillLine& line = read.lines.emplace_back();
        line.classCode = row.Text(Class);
        line.itemName = row.Text(Name);
        line.itemSpec = row.Text(Spec);
        line.units = row.Text(Unit);
        line.quantity = row.Dbl(Amount);
        const auto amount = [&](int field, BillLine::Amount which) {
            const quint64 noted = StoredValueFaults::notedCount();
            const Currency read = row.Cur(field);
            if (StoredValueFaults::notedCount() != noted)
                line.unread |= which;
            return read;
        };
        line.costs = amount(Costs, BillLine::Costs);
        line.charges = amount(Charges, BillLine::Charges);
        if (read.chargesPlace.isEmpty())
            read.chargesPlace = row.place(Charges);
        line.performedBy = row.Text(Performed);
        line.orderedBy = row.Text(Ordered);
        line.operatorName = row.Text(Operator);
        line.time = row.Date(Time);
        line.itemNo = row.Lng(ItemNo);
        line.itemCode = row.Text(ItemCode);
        line.inpClass = row.Text(InpClass);
        line.rcptNo = row.Text(Rcpt);
        line.redNo = row.Lng(RedNo);
        const Currency price = amount(Price, BillLine::Price);
        line.price = billedUnitPrice(price, line.costs, line.quantity);
        if (price == Currency() && (line.unread & BillLine::Costs))
            line.unread |= BillLine::Price;
    });
    return read;
}

struct DateRead {
    std::string name;
    std::string path;
    bool longBill;  // on the store of 100,000 bill lines a patient, P0001's
};

const DateRead kReads[] = {
    {"BillLineDates/Whole", "a patient's whole bill (InpBillDetails into BillLines)", false},
    {"BillLineDates/LongBill",
     "100,000 bill lines of a patient, the read of the fee detail query and of the charge sheet's details", true},
};

void measureDates(benchmark::State& state, const DateRead& read)
{
    Row storeOf;
    storeOf.longBill = read.longBill;
    const RowStore store(storeOf);
    const QString patient = read.longBill ? QStringLiteral("P0001") : middlePatient();
    const QDateTime from = QDate(2000, 1, 1).startOfDay();
    const QDateTime to(HospitalStore::now().date(), QTime(23, 59, 59));
    auto server = CreateObjectAs<InpBillDetails>(QString::fromLatin1(InpBillDetails::ProgId));
    const auto program = [&] { return readBillLines(*server, patient, 1, from, to, std::nullopt).lines.size(); };
    const auto idiom = [&] { return readThroughTheIdiom(*server, patient, 1, from, to).lines.size(); };
    qsizetype lines = 0;
    try {
        lines = program();
        // The two must read the same lines, with the same times.
        const BillLines a = readBillLines(*server, patient, 1, from, to, std::nullopt);
        const IdiomBillLines b = readThroughTheIdiom(*server, patient, 1, from, to);
        if (a.lines.size() != b.lines.size() || a.lines.isEmpty()) {
            state.SkipWithError("the two readers read different lines");
            return;
        }
        for (qsizetype i = 0; i < a.lines.size(); ++i)
            if (a.lines[i].time.date != b.lines[i].time.date() || a.lines[i].time.time != b.lines[i].time.time()) {
                state.SkipWithError("the two readers read different billing times");
                return;
            }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::vector<double> withParts, withIdiom;
    bool idiomFirst = false;
    for (auto _ : state) {
        // Each reader goes first in every other turn.
        double p = 0, q = 0;
        for (int side = 0; side < 2; ++side) {
            const bool runIdiom = (side == 0) == idiomFirst;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(runIdiom ? idiom() : program());
            (runIdiom ? q : p) = seconds(Clock::now() - t0);
        }
        idiomFirst = !idiomFirst;
        withParts.push_back(p);
        withIdiom.push_back(q);
        state.SetIterationTime(p);
    }
    DateReaderFigures f;
    f.path = read.path;
    f.lines = lines;
    f.now = median(withParts);
    f.idiom = median(withIdiom);
    f.ratio = pairedRatio(withParts, withIdiom);
    std::vector<double> gains;
    for (size_t i = 0; i < withParts.size(); ++i)
        gains.push_back(withIdiom[i] - withParts[i]);
    f.gain = median(gains);
    state.counters["idiom_ms"] = f.idiom * 1e3;
    state.counters["gain_ms"] = f.gain * 1e3;
    state.counters["lines"] = double(lines);
    keepIn<DateReaderFigures>(gDateReaders, std::move(f),
                              [&](const DateReaderFigures& known) { return known.path == read.path; });
}

}  // namespace

void registerDateReaders()
{
    for (const DateRead& read : kReads) {
        auto* b = benchmark::RegisterBenchmark(read.name.c_str(),
                                               [&read](benchmark::State& state) { measureDates(state, read); });
        b->UseManualTime()->Unit(benchmark::kMillisecond);
        // A long read takes a fifth of a second a side: turns enough for a
        // median that a burst of load does not move.
        if (read.longBill)
            b->Iterations(15);
    }
}

}  // namespace HospitalBench
