/*
 * Builds the two fee documents on the preview's print surface from the window's text parameters.
 * BuildDocument creates the inpatient bill server, picks the builder by G_form and reports any
 * failure. buildOwnDocument is the preview's override that calls it, enabling 第一页 only on the
 * first build. The start and end texts are parsed back into date-times for the server's queries
 * and cut to days for headings and messages. The itemised builder walks the ward bed list, drawing
 * one section per patient with fees. It reports whether anything was found, so an empty result can
 * skip showing the window.
 */
#include "queries/windows/frmPrintIdMx.h"

#include "core/BedPatients.h"
#include "core/ErrorReporter.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "queries/FeeQuery.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"

namespace {

// Source name carried by raised errors and by server creation.
const QString kPrintOut = QStringLiteral("frmPrintIdMx");
const QString kItemised = QStringLiteral("病人明细费用");
const QString kClassTotals = QStringLiteral("病人分类统计");
// The system window colour, behind the table's header row.
const QVariant kWindowColour = QVariant(qlonglong(0x80000005));

QDateTime rangeBound(const QString& text)
{
    // A bound text that DateText cannot parse raises a type-mismatch error naming that text. A bad
    // date therefore stops the build before the server is queried with it.
    const std::optional<QDateTime> t = DateText::parse(text);
    if (!t)
        throw AppError(ErrNo::TypeMismatch, kPrintOut, QStringLiteral("日期无效: ") + text);
    return *t;
}

QString dayOf(const QString& text)
{
    // Only the date part is kept, for the itemised headings and the empty-result message.
    return rangeBound(text).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

frmPrintIdMx::frmPrintIdMx(QWidget* parent) : FrmPrintPre(parent)
{
    setObjectName(QStringLiteral("frmPrintIdMx"));
    // The fee documents carry their own headings; the preview adds no page
    // head or foot to them.
    NoFooterPrint = true;
}

void frmPrintIdMx::buildOwnDocument()
{
    // Loading leaves 第一页 in the menu to be chosen (its button stays off);
    // a rebuild after a paper set-up keeps the states as they are.
    if (!built_) {
        built_ = true;
        mnuFirst->setEnabled(true);
    }
    BuildDocument();
}

void frmPrintIdMx::BuildDocument()
{
    try {
        // createOrRaise raises when the server cannot be made; the catch below reports that like
        // any other failure.
        std::unique_ptr<InpBillDetails> server = createOrRaise<InpBillDetails>(QStringLiteral("BuildDocument"), kPrintOut);
        // Class totals never flag an empty result, so only the itemised path can set
        // nothingToPrint_.
        if (G_form == kClassTotals)
            buildClassTotals(*server);
        else if (G_form == kItemised && !buildItemised(*server)) {
            // Not a blank page to print: the nurse is told there is nothing.
            nothingToPrint_ = true;
            MsgBox(QStringLiteral("%1 至 %2 没有费用，没有可打印的内容。").arg(dayOf(P_Ls_StartDate), dayOf(P_Ls_EndDate)),
                   vbInformation, QStringLiteral("病人明细费用打印"));
        }
    } catch (...) {
        // Failures from server creation, date parsing, queries or drawing all end here, after the
        // surface has taken whatever was drawn so far.
        ShowError(currentError());
    }
}

void frmPrintIdMx::buildClassTotals(InpBillDetails& server)
{
    WaitCursor wait;
    PrintSurface& p = vsPrint();
    p.StartDoc();
    Recordset rs = server.FindTotal(Ls_PatientId, Ls_VisitId, rangeBound(P_Ls_StartDate), rangeBound(P_Ls_EndDate));
    const std::vector<QStringList> body = classTotalsBody(classTotals(rs, QStringLiteral("sumcosts")));
    p.setFontName(QStringLiteral("黑体"));
    p.setFontSize(18);
    p.setFontBold(true);
    p.setTextAlign(7);
    p.Paragraph(QStringLiteral("病人分类统计"));
    p.setFontName(QStringLiteral("宋体"));
    p.setFontBold(false);
    p.setFontSize(12);
    // Text and then an empty Paragraph put the patient id and name on one line before the date
    // line.
    p.Text(QStringLiteral("      病人ID：") + Ls_PatientId + QStringLiteral("      姓名：") + Ls_Name);
    p.Paragraph();
    // This heading shows the full bound texts, times included, unlike the itemised list, which
    // shows days only.
    p.Paragraph(QStringLiteral("      打印日期：") + P_Ls_StartDate + QStringLiteral(" 到 ") + P_Ls_EndDate);
    p.StartTable();
    p.AddTable(QStringLiteral("+2^in|+2>in"), QStringLiteral("类别名称|金 额"), body, 2, 0, false);
    p.setTableCell(tcBackColor, 0, 0, 0, 10, kWindowColour);
    p.setTableCell(tcAlign, 0, 0, 0, 2, 7);
    p.setTableCell(tcFontSize, 14);
    p.EndTable();
    p.Paragraph();
    p.Paragraph();
    p.EndDoc();
}

bool frmPrintIdMx::buildItemised(InpBillDetails& server)
{
    // Set by the first patient with at least one fee line. If it stays false, BuildDocument tells
    // the user and flags the empty result.
    bool anyFees = false;
    WaitCursor wait;
    // The ward's bed list gives the patients (all of them) and the bed of the
    // one patient; it is read here when no earlier step of this run has.
    if (gBedPatients.empty())
        GetPatWithBed();
    // An empty list after the read stops the build with error 9 and its 下标越界 message, before the
    // document is started.
    if (gBedPatients.empty())
        throw AppError(9, kPrintOut, QStringLiteral("下标越界"));
    PrintSurface& p = vsPrint();
    p.StartDoc();
    const QDateTime start = rangeBound(P_Ls_StartDate);
    const QDateTime end = rangeBound(P_Ls_EndDate);
    const QString days = QStringLiteral("  日期：") + dayOf(P_Ls_StartDate) + QStringLiteral(" 至 ") + dayOf(P_Ls_EndDate);
    // 全部 means no class filter and is passed as nullopt. Any other text limits findFees to that
    // class code.
    const std::optional<QString> cls =
        Ls_ItemClass == QStringLiteral("全部") ? std::nullopt : std::optional<QString>(Ls_ItemClass);
    // With P_ls_qbzdbz 0, each bed's patient and visit overwrite Ls_PatientId and Ls_VisitId, so
    // after the loop they hold the last bed's. With 1 the loop makes a single pass for the given
    // patient and ignores the bed entry.
    for (size_t i = 0; i < gBedPatients.size(); ++i) {
        const BedPatient bed = gBedPatients.entry(i);
        if (P_ls_qbzdbz == 0) {
            Ls_PatientId = bed.PatId;
            Ls_VisitId = bed.VisitId;
        }
        Recordset rs = findFees(server, Ls_PatientId, Ls_VisitId, FeeRange{start, end}, cls);
        // A patient without fees adds nothing to the document, neither a heading nor an empty
        // table.
        if (rs.RecordCount() > 0) {
            anyFees = true;
            const ItemisedBody body = itemisedBody(rs);
            // For all patients, the bed entry gives the id, bed and name. For the one patient, the
            // bed is looked up by id and the name is the opener's.
            const QString line = P_ls_qbzdbz == 0
                ? QStringLiteral(" 病人ID：") + bed.PatId + QStringLiteral(" 床号：") + bed.BedNo
                      + QStringLiteral(" 姓名：") + bed.Name + days
                : QStringLiteral(" 病人ID：") + Ls_PatientId + QStringLiteral(" 床号：")
                      + GetBedNoByPatient(Ls_PatientId) + QStringLiteral(" 姓名：") + Ls_Name + days;
            p.setFontName(QStringLiteral("黑体"));
            p.setFontSize(16);
            p.setFontBold(true);
            p.setTextAlign(7);
            p.setHeader(QStringLiteral("|病人费用明细清单"));
            p.setFontName(QStringLiteral("宋体"));
            p.setFontBold(false);
            p.setFontSize(12);
            p.Paragraph(line);
            p.Paragraph();
            // The table text is set to 8 points, below the 12-point patient line, and the table
            // cells are set to the same size.
            p.setFontSize(8);
            p.StartTable();
            p.AddTable(QStringLiteral("+0.4^in|+2<in|+0.8<in|+0.8<in|+0.5>in|+0.6>in|+1>in|+1.2^in"),
                       QStringLiteral("类别|项目名称|规格|单位|数量|金额|小计|计价时间"), body.rows, 9, 0, false);
            p.setTableCell(tcBackColor, 0, 0, 0, 10, kWindowColour);
            p.setTableCell(tcFontSize, 8);
            p.EndTable();
            p.Paragraph();
            p.Paragraph();
        }
        // One patient: stop after the first pass.
        if (P_ls_qbzdbz == 1)
            break;
    }
    // The document is ended even when no patient had fees; the caller then just does not show it.
    p.EndDoc();
    return anyFees;
}
