/*
 * Draws two fee print-outs onto a print preview's control, each inside one StartDoc … EndDoc: the
 * detail list and the class summary. The detail list moves one surface's CurrentY down through a
 * header, then item lines grouped by fee class with a total per class run and per patient. It
 * starts a new page through makeRoom whenever the next line would reach the bottom margin. As it
 * goes it adds up each page's charges and records which patient's page range each page falls in.
 * It hands that table to the preview's overlay as LsPageArr. The summary prints one block per
 * patient: the listed classes' amounts laid out by summaryGeometry in a narrow two-row form or a
 * wide form of nine-slot rows.
 */
#include "order_print/windows/FeeListDocuments.h"

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/PrintSurface.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "printing/ModPrintSet.h"

#include <map>

using namespace FeeList;

namespace {

// The rule's text: 105 dashes, always drawn from x 500.
const QString Dashes = QString(105, QLatin1Char('-'));

// Moves only X, so a run of at calls on one CurrentY prints a single line in columns; down then
// moves to the next line.
void at(PrintSurface& p, int x, const QString& text)
{
    p.setCurrentX(x);
    p.Text(text);
}

void down(PrintSurface& p, int twips) { p.setCurrentY(p.CurrentY() + twips); }

void rule(PrintSurface& p)
{
    at(p, 500, Dashes);
}

// A class code's printed name; when GetInpClassName raises AppError the name is empty and the
// class's items and totals still print.
QString className(const QString& code)
{
    try {
        return GetInpClassName(code);
    } catch (const AppError&) {
        return QString();   // no class list loaded: the items still print
    }
}

// ---- the detail list ----------------------------------------------------------

class DetailList
{
public:
    // One object serves every patient of the document, so pages_ gathers page totals across all
    // the patient blocks in page order.
    DetailList(PrintSurface& p, const FeeDays& days, const QDateTime& printedAt)
        : p_(p), days_(days), printedAt_(printedAt)
    {
    }

    void block(const FeeListPatient& patient, const std::vector<ItemLine>& lines, bool first);
    // The overlay's table, built from pages_ once every block is drawn.
    VariantArray2D pageTotals() const;

private:
    // The headings line up with the item columns; only the quantity is drawn a little to the
    // right, at 6100 under 6000.
    void headings()
    {
        at(p_, 1500, QStringLiteral("项目名称"));
        at(p_, 6000, QStringLiteral("数量"));
        at(p_, 6800, QStringLiteral("单位"));
        at(p_, 8000, QStringLiteral("单价"));
        at(p_, 9500, QStringLiteral("金额"));
    }

    // The next line (a total line with its rule: TotalHeight) must end above
    // the bottom margin, where the overlay prints the page's total; otherwise
    // the page ends here and the next begins with the headings and, on its
    // first item, the class name.
    void makeRoom(int height = LineHeight)
    {
        // The check includes the 200 that the next line moves down before printing. Example: a
        // page height of 14857 with a bottom margin of 1000 leaves room up to 13857. At CurrentY
        // 13400 an item line needs 13400+200+200 = 13800, which fits, but a total line needs
        // 13400+200+300 = 13900, which breaks the page.
        if (p_.CurrentY() + 200 + height <= p_.PageHeight() - p_.MarginBottom())
            return;
        p_.setCurrentX(500);
        p_.setCurrentY(p_.PageHeight());
        p_.setFontBold(true);
        headings();
        down(p_, 100);
        rule(p_);
        // Makes the first item line on the new page print its class name again.
        classNameDue_ = true;
    }

    // Moves down 300 in all, 200 before the caption and 100 before its rule; TotalHeight reserves
    // that amount.
    void totalLine(const QString& caption, const Currency& amount)
    {
        down(p_, 200);
        at(p_, 500, caption);
        at(p_, 9500, money(amount));
        down(p_, 100);
        rule(p_);
    }

    static constexpr int LineHeight = 200;
    // Together with the 200 that makeRoom adds, this covers the 300 that totalLine moves down.
    static constexpr int TotalHeight = 100 + LineHeight;

    // One page of the document: the charges printed on it, and the patient's pages as document
    // page numbers (first to last).
    struct PageTotal
    {
        int page = 0;          // of the document
        Currency total;
        QString patientId;
        int firstOfPatient = 0;
        int lastOfPatient = 0;
    };

    PrintSurface& p_;
    FeeDays days_;
    QDateTime printedAt_;
    bool classNameDue_ = false;
    // Keyed by document page number, so the map's order is page order.
    std::map<int, PageTotal> pages_;
};

void DetailList::block(const FeeListPatient& patient, const std::vector<ItemLine>& lines, bool first)
{
    // For a blank patient the captions print but every value after them is empty.
    const auto value = [&](const QString& text) { return patient.blank ? QString() : text; };
    QString current;
    classNameDue_ = true;

    // Only the first patient starts 500 down the first page. Each later one sets Y a page height
    // plus 500 further down, so its block begins on a new page.
    p_.setCurrentY(first ? 500 : p_.PageHeight() + 500);
    p_.setFontSize(14);
    p_.setFontBold(true);
    p_.setTextAlign(7);
    at(p_, 500, QStringLiteral("住院病人费用明细清单"));
    // Read after the title prints, so firstPage is the page that holds the patient's header.
    const int firstPage = p_.PageCount();
    p_.setTextAlign(3);
    p_.setFontSize(9);
    down(p_, 400);
    at(p_, 500, QStringLiteral("医院名称：[") + gSysParam.Hospital + QLatin1Char(']'));
    at(p_, 7000, QStringLiteral("打印日期：") + printedAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    down(p_, 200);
    at(p_, 500, QStringLiteral("病人姓名：") + value(patient.Name));
    at(p_, 3200, QStringLiteral("病人ID：") + value(patient.PatientId));
    at(p_, 5000, QStringLiteral("病人床号：") + value(patient.BedNo));
    at(p_, 7000, QStringLiteral("入院日期：") + value(shownTimeText(patient.AdmissionTime, u"yyyy-MM-dd")));
    down(p_, 200);
    at(p_, 500, QStringLiteral("预 交 金：") + value(money(patient.PrePays)));
    at(p_, 3040, QStringLiteral("透支金额：") + value(money(patient.UsableMoney)));
    at(p_, 5000, QStringLiteral("可用金额：") + value(money(patient.ValidMoney)));
    at(p_, 7000, QStringLiteral("费用日期：") + days_.text());
    down(p_, 100);
    rule(p_);

    Currency classTotal, patientTotal;
    // Compares each line with the class before it only, so the lines must arrive grouped by class;
    // a class that comes back later opens a new run with a total of its own.
    for (const ItemLine& line : lines) {
        if (line.inpClass != current) {
            p_.setFontBold(true);
            // An empty current means this is the block's first class: the headings print instead
            // of a total.
            if (current.isEmpty()) {
                p_.setCurrentX(500);
                down(p_, 200);
                headings();
                down(p_, 100);
                rule(p_);
            } else {
                // Closes the previous class run: its total is printed, added to the patient's
                // total and reset before current moves on.
                makeRoom(TotalHeight);
                totalLine(QStringLiteral("合计金额："), classTotal);
                patientTotal += classTotal;
                classTotal = Currency();
            }
            current = line.inpClass;
            makeRoom();
            classNameDue_ = true;
        }
        // Checked for every line, so a long class can span pages; each break repeats the headings
        // and the class name.
        makeRoom();
        p_.setFontBold(false);
        down(p_, 200);
        if (classNameDue_) {
            classNameDue_ = false;
            p_.setFontBold(true);
            at(p_, 500, className(current));
            p_.setFontBold(false);
        }
        // A blank line prints no text, but its charges still count in the class, patient and page
        // totals.
        if (!line.blank) {
            at(p_, 1500, line.Name);
            at(p_, 6100, line.Amount);
            at(p_, 6800, line.Unit);
            at(p_, 8000, money(line.Price));
            at(p_, 9500, money(line.Charges));
        }
        classTotal += line.Charges;
        // The page the line landed on once makeRoom had run, so its charges count toward that
        // page's total.
        PageTotal& page = pages_[p_.PageCount()];
        page.page = p_.PageCount();
        page.total += line.Charges;
    }
    p_.setFontBold(true);
    // The last class's total and then the patient's total, each given room of its own. With no
    // lines, neither headings nor class names print, and both totals print as zero.
    makeRoom(TotalHeight);
    totalLine(QStringLiteral("合计金额："), classTotal);
    patientTotal += classTotal;
    makeRoom(TotalHeight);
    totalLine(QStringLiteral("总计金额："), patientTotal);

    const int lastPage = p_.PageCount();
    // Each page from the header to the last total is tagged with the patient and its range,
    // including pages that got no item line (their total stays zero).
    for (int page = firstPage; page <= lastPage; ++page) {
        PageTotal& t = pages_[page];
        t.page = page;
        t.patientId = patient.PatientId;
        t.firstOfPatient = firstPage;
        t.lastOfPatient = lastPage;
    }
}

VariantArray2D DetailList::pageTotals() const
{
    // The highest page number in the map sets the array's width; an empty map gives an empty
    // array.
    const int count = pages_.empty() ? 0 : pages_.rbegin()->first;
    if (count == 0)
        return VariantArray2D();
    // Bounds start at 1: rows 1 to 4 by pages 1 to count. Example: a patient on pages 3 to 5 gives
    // page 4 the entries 2 (its place), 3 (the patient's page count), the page total and the
    // patient id.
    VariantArray2D totals(1, 4, 1, count);
    for (const auto& [page, t] : pages_) {
        totals(1, page) = page - t.firstOfPatient + 1;
        totals(2, page) = t.lastOfPatient - t.firstOfPatient + 1;
        totals(3, page) = QVariant::fromValue(t.total);
        totals(4, page) = t.patientId;
    }
    return totals;
}

// ---- the class summary ------------------------------------------------------

struct FeeClass
{
    QString code;
    QString name;
};

// The class list from gInpClasses, column 1 the code and column 2 the name, in index order; an
// unsized list gives no classes.
std::vector<FeeClass> feeClasses()
{
    std::vector<FeeClass> classes;
    if (!gInpClasses.isSized())
        return classes;
    for (int j = gInpClasses.lowerBound(); j <= gInpClasses.upperBound(); ++j)
        classes.push_back({gInpClasses.at(1, j).toString(), gInpClasses.at(2, j).toString()});
    return classes;
}

// Heading of the slot that holds what the listed classes leave out of a patient's total.
const QString Remainder = QStringLiteral("其他");

class SummarySheet
{
public:
    // The layout depends on the hospital name's length, the number of classes and the form. codes_
    // is kept in the same order as classes_ so that summaryAmounts' cells line up with the class
    // names.
    SummarySheet(PrintSurface& p, const FeeDays& days, bool wide, std::vector<FeeClass> classes, int blockLines)
        : p_(p), days_(days), wide_(wide), classes_(std::move(classes)), n_(int(classes_.size())),
          g_(summaryGeometry(int(gSysParam.Hospital.size()), n_, wide)), blockLines_(blockLines)
    {
        for (const FeeClass& c : classes_)
            codes_ << c.code;
    }

    void block(const FeeListPatient& patient, const std::vector<ClassSum>& sums);

private:
    // A one-day range is printed further right, at half the geometry's width plus 100; a range of
    // days starts at the left edge.
    void date()
    {
        if (days_.oneDay)
            at(p_, g_.W / 2 + 100, days_.text());
        else
            at(p_, 500, days_.text());
    }
    void narrowSecondRow(const FeeListPatient& patient, const SummaryAmounts& a);
    void wideRows(const SummaryAmounts& a);

    PrintSurface& p_;
    FeeDays days_;
    bool wide_;
    std::vector<FeeClass> classes_;
    QStringList codes_;
    int n_;
    SummaryGeometry g_;
    int blockLines_;
};

void SummarySheet::block(const FeeListPatient& patient, const std::vector<ClassSum>& sums)
{
    const SummaryAmounts a = summaryAmounts(codes_, sums);
    const auto value = [&](const QString& text) { return patient.blank ? QString() : text; };
    p_.setCurrentX(500);
    // CurrentY counts across pages, so this is the next page boundary. Example: page height 14857
    // and CurrentY 20000 give 29714.
    const int pageEnd = (p_.CurrentY() / p_.PageHeight() + 1) * p_.PageHeight();
    const int need = wide_ ? blockLines_ * 300 : 1800;
    if (p_.CurrentY() + need + 500 > pageEnd)
        p_.setCurrentY(pageEnd + 2500 + 300);
    else
        down(p_, 300);
    rule(p_);
    down(p_, 300);

    p_.setFontName(QStringLiteral("宋体"));
    at(p_, g_.W / 2 + 500, QStringLiteral("科别"));
    at(p_, g_.x(1), QStringLiteral("床号"));
    at(p_, g_.x(2), QStringLiteral("姓名"));
    at(p_, g_.x(3), QStringLiteral("病人ID"));
    at(p_, g_.x(4), QStringLiteral("预交金"));
    // The first row shows at most H classes; any classes left go to the second row or the
    // continuation rows.
    const int firstRow = std::min(g_.H, n_);
    for (int j = 1; j <= firstRow; ++j)
        at(p_, g_.x(4 + j), classes_[size_t(j - 1)].name);

    p_.setCurrentX(500);
    down(p_, 300);
    // Short department names are pushed right by 50 per character under 11, with at most 10
    // counted. Example: a four-character name starts at 500 + 7×50 = 850.
    const int deptLength = std::min<int>(int(patient.DeptName.size()), 10);
    p_.setFontName(QStringLiteral("楷体"));
    at(p_, 500 + (11 - deptLength) * 50, gSysParam.Hospital + QLatin1Char(' ') + patient.DeptName);
    at(p_, g_.x(1), patient.BedNo);
    p_.setFontName(QStringLiteral("宋体"));
    // In the wide form the name is cut to five characters and starts 300 further left.
    if (wide_)
        at(p_, g_.x(2) - 300, patient.Name.left(5));
    else
        at(p_, g_.x(2), patient.Name);
    at(p_, g_.x(3), patient.PatientId);
    // The prepaid amount uses Currency's own text here, not the money formats used elsewhere.
    at(p_, g_.x(4), value(patient.PrePays.toString()));
    for (int j = 1; j <= firstRow; ++j)
        at(p_, g_.x(4 + j), a.cells[size_t(j - 1)]);

    p_.setCurrentX(500);
    down(p_, 150);
    rule(p_);
    down(p_, 300);
    at(p_, g_.W / 2 + 100, QStringLiteral("费用日期"));
    if (wide_)
        wideRows(a);
    else
        narrowSecondRow(patient, a);
}

void SummarySheet::narrowSecondRow(const FeeListPatient& patient, const SummaryAmounts& a)
{
    // Classes after the first H continue in slots 2 onward. Example: H 8 and 12 classes put
    // classes 9 to 12 in slots 2 to 5 and 合计 in slot 6.
    const int H = g_.H;
    // Slot 1 of this row holds no class: what the listed classes leave out
    // of the patient's total is printed there, under a heading of its own.
    const bool remainder = a.remainder() != Currency();
    at(p_, g_.x(0), QStringLiteral("透支金额"));
    if (remainder)
        at(p_, g_.x(1), Remainder);
    for (int j = H + 1; j <= n_; ++j)
        at(p_, g_.x(j + 1 - H), classes_[size_t(j - 1)].name);
    at(p_, g_.x(n_ + 2 - H), QStringLiteral("合计"));

    p_.setCurrentX(500);
    down(p_, 300);
    date();
    if (!patient.blank)
        at(p_, g_.x(0), Format(QVariant::fromValue(patient.UsableMoney), QStringLiteral("#,###.00")));
    if (remainder)
        at(p_, g_.x(1), plainMoney(a.remainder()));
    for (int j = H + 1; j <= n_; ++j)
        at(p_, g_.x(j + 1 - H), a.cells[size_t(j - 1)]);
    at(p_, g_.x(n_ + 2 - H), plainMoney(a.grand));
    p_.setCurrentX(500);
    down(p_, 150);
    rule(p_);
}

void SummarySheet::wideRows(const SummaryAmounts& a)
{
    // The classes of the continuation rows, then, where the patient has
    // amounts outside the list, their sum under its own heading, then 合计.
    struct Slot
    {
        QString heading;
        QString value;
    };
    std::vector<Slot> cells;
    // The wide form continues from the sixth class on; a.cells is read at the same index.
    for (int q = 6; q <= n_; ++q)
        cells.push_back({classes_[size_t(q - 1)].name, a.cells[size_t(q - 1)]});
    if (a.remainder() != Currency())
        cells.push_back({Remainder, plainMoney(a.remainder())});
    cells.push_back({QStringLiteral("合计"), plainMoney(a.grand)});

    // Nine slots per row, each row with its headings line, its values line and a rule. Example: 15
    // classes, a remainder and 合计 make 17 slots: rows of 9 and 8.
    for (size_t from = 0, row = 1; from < cells.size(); from += 9, ++row) {
        if (row > 1)
            down(p_, 300);
        const size_t to = std::min(cells.size(), from + 9);
        for (size_t s = from; s < to; ++s)
            at(p_, g_.x(int(s - from) + 1), cells[s].heading);
        p_.setCurrentX(500);
        down(p_, 300);
        // The date stands only at the start of the first values line.
        if (row == 1)
            date();
        for (size_t s = from; s < to; ++s)
            at(p_, g_.x(int(s - from) + 1), cells[s].value);
        p_.setCurrentX(500);
        down(p_, 150);
        rule(p_);
    }
}

} // namespace

void use16KPaper(PrintSurface& surface)
{
    // On Win98 the paper is set as a user size of 11714 by 14857. Other systems look up a form
    // named 16K, with 200000 by 260000 as the form size.
    if (GetWindowsVersionName() == QLatin1String("Win98")) {
        surface.setPaperSize(pprUser);
        surface.setPaperWidth(11714);
        surface.setPaperHeight(14857);
    } else {
        surface.setPaperSize(SelectPaperForm(QStringLiteral("16K"), 0, PaperFormSize{200000, 260000}));
    }
}

void DrawDetailList(FrmPrintPre& preview, const std::vector<FeeListPatient>& patients, const ItemLines& items,
                       const FeeDays& days, const QDateTime& printedAt)
{
    PrintSurface& p = preview.vsPrint();
    use16KPaper(p);
    p.setMarginTop(500);
    p.setMarginBottom(1000);
    p.setMarginLeft(500);
    p.setMarginRight(500);
    // The overlay prints each page's total and its place in the patient's list.
    preview.NoFooterPrint = false;
    // The form name the preview is given for this document.
    preview.G_form = QStringLiteral("住院病人费用明细");
    p.StartDoc();
    p.setFontSize(9);
    p.setFontName(QStringLiteral("宋体"));
    p.setCurrentY(500);
    DetailList list(p, days, printedAt);
    // A blank patient's items are looked up with an empty id.
    for (size_t i = 0; i < patients.size(); ++i)
        list.block(patients[i], GetDetailItems(items, patients[i].blank ? QString() : patients[i].PatientId), i == 0);
    // The page table is handed over while the document is still open, before EndDoc.
    preview.LsPageArr = list.pageTotals();
    p.EndDoc();
}

namespace {

void drawSummary(FrmPrintPre& preview, const std::vector<FeeListPatient>& patients, const ClassSums& sums,
                 const FeeDays& days, bool wide)
{
    std::vector<FeeClass> classes = feeClasses();
    const int n = int(classes.size());
    PrintSurface& p = preview.vsPrint();
    use16KPaper(p);
    p.setMarginTop(500);
    p.setMarginLeft(500);
    p.setMarginRight(500);
    // The narrow block's last rule may stand 500 above the page's foot.
    p.setMarginBottom(wide ? 500 : 300);
    // The summary has no overlay: page totals only exist for the detail list.
    preview.NoFooterPrint = true;
    p.StartDoc();
    int lines = 0;
    if (wide) {
        // A block with amounts outside the class list has one slot more.
        bool remainder = false;
        QStringList codes;
        for (const FeeClass& c : classes)
            codes << c.code;
        for (const FeeListPatient& patient : patients)
            remainder = remainder || summaryAmounts(codes, GetClassSums(sums, patient.PatientId)).remainder() != Currency();
        lines = wideBlockLines(remainder ? n + 1 : n);
    }
    p.setFontSize(9);
    p.setFontName(QStringLiteral("宋体"));
    p.setCurrentY(500);
    SummarySheet sheet(p, days, wide, std::move(classes), lines);
    for (const FeeListPatient& patient : patients)
        sheet.block(patient, GetClassSums(sums, patient.blank ? QString() : patient.PatientId));
    p.EndDoc();
}

} // namespace

void DrawSummarySheet(FrmPrintPre& preview, const std::vector<FeeListPatient>& patients, const ClassSums& sums,
                      const FeeDays& days)
{
    drawSummary(preview, patients, sums, days, false);
}

void DrawWideSummarySheet(FrmPrintPre& preview, const std::vector<FeeListPatient>& patients, const ClassSums& sums,
                          const FeeDays& days)
{
    drawSummary(preview, patients, sums, days, true);
}
