// The rows of the order sheets and the fee list, laid out and written to PDF
// (their raw side draws the same pages bare, RawPdf.h).

#include "HospitalBench.h"

#include "HospitalStore.h"
#include "RawPdf.h"

#include "core/Dictionaries.h"
#include "core/SysParams.h"
#include "db/DemoHospital.h"
#include "db/SqliteConnection.h"
#include "order_print/FeeList.h"
#include "order_print/windows/FeeListDocuments.h"
#include "order_print/windows/frmPrintOrder.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "printing/FrmPrintPre.h"
#include "printing/ModPrintSet.h"
#include "printing/OrderSheets.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace HospitalBench {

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

}  // namespace HospitalBench
