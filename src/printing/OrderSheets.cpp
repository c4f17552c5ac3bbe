#include "printing/OrderSheets.h"

#include "core/ErrorReporter.h"
#include "core/OrderSheetPaper.h"
#include "core/SharedRecords.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/PrintSurface.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "printing/ModPrintSet.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

const QString SheetKindOrders = QStringLiteral("OrderPrintNew");
const QString SheetKindSurgery = QStringLiteral("OrderSSPrint");
const QString FontSong = QStringLiteral("宋体");
const QString FontHei = QStringLiteral("黑体");

// The printed columns of each sheet, as the x where each ends; the last ends
// at the right margin. The frame's rules stand at these ends (except where
// two columns share one ruled cell) and the table's columns are cut to them,
// so that every cell lies between its rules. The widths hold a sheet's longest
// real texts: a date or time in its five characters, a three-character name,
// a route with its frequency, a transcription or execution time "dd/MM hh:mm".
struct SheetColumns
{
    // Marks of each of the table's columns 2 … (the first two, order and sub
    // number, are hidden); nullptr hides the column.
    std::vector<const char*> marks;
    std::vector<int> ends;
    // The end of the order text on temporary and surgery sheets, which
    // shares its ruled cell with the dose and route: no rule there.
    bool textSharesCell = false;

    // The x of the column rules, left to right.
    std::vector<int> rules() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < ends.size(); ++i)
            if (!(textSharesCell && i == 2))
                out.push_back(ends[i]);
        return out;
    }
};

const SheetColumns ColumnsA4Long{{"<+", "+<", "<+", ">+", ">+", ">+", "+<", "+<", "+<", "+<", "+<"},
                                 {1080, 1680, 5050, 5950, 7200, 8000, 8700, 9300, 9900, 10650}};
const SheetColumns ColumnsA4TempCopy{{"<+", "+<", "+<", "+<", "+<", "+<", "+<", "+<", "+<"},
                                     {1080, 1680, 5000, 6400, 7200, 8400, 9150, 10350},
                                     true};
const SheetColumns ColumnsA4Temp{{"<+", "+<", "+<", "+<", "+<", nullptr, nullptr, "+<", "+<"},
                                 {1080, 1680, 6030, 7900, 9000, 10200},
                                 true};
const SheetColumns Columns16KLong{{"<+", "+<", "<+", ">+", ">+", ">+", "+<", "+<", "+<", "+<", "+<"},
                                  {1090, 1690, 4100, 5000, 6550, 7250, 7950, 8550, 9150, 9880}};
const SheetColumns Columns16KTemp{{"<+", "+<", "+<", "+<", "+<", nullptr, nullptr, "+<", "+<"},
                                  {1090, 1690, 5500, 7200, 8200, 9400},
                                  true};
const SheetColumns ColumnsSurgery{{"<+", "+<", "+<", "+<", "+<", "+<", "+<", "+<"},
                                  {1050, 1630, 5970, 7400, 8400, 9400, 10400},
                                  true};

// The widths in twips of the table's columns 0 … 12 between the margins; 0
// for a column not printed.
std::vector<int> columnWidths(const SheetColumns& columns, int left, int right)
{
    std::vector<int> widths(13, 0);
    int x = left;
    size_t shown = 0;
    for (size_t i = 0; i < columns.marks.size() && i + 2 < widths.size(); ++i) {
        if (!columns.marks[i])
            continue;
        const int end = shown < columns.ends.size() ? columns.ends[shown] : right;
        ++shown;
        widths[i + 2] = end - x;
        x = end;
    }
    return widths;
}

// The table format of a sheet's columns, widths in twips.
QString tableFormat(const SheetColumns& columns, const std::vector<int>& widths)
{
    QStringList entries{QStringLiteral("0"), QStringLiteral("0")};
    for (size_t i = 0; i < columns.marks.size(); ++i)
        entries << (columns.marks[i] ? QString::fromLatin1(columns.marks[i]) + QString::number(widths[i + 2])
                                     : QStringLiteral("0"));
    return entries.join(QLatin1Char('|')) + QLatin1Char(';');
}

// ---- the order lines on the sheet's lines ---------------------------------------

// The rows of the order tables: 0.3 inch, the surgery sheet's 0.265 inch.
constexpr int OrderRowHeight = 432;
constexpr int SurgeryRowHeight = 382;
// A text that does not fit its cell in the table's size prints smaller, in
// half points, down to the smallest size a sheet is still read in.
constexpr double LegibleSize = 7;
constexpr double SizeStep = 0.5;
// The order text is the one cell that runs over several lines; the others
// (dates, dose, route, names) stand on one line where any size allows.
constexpr int OrderTextColumn = 4;

// One line of the sheet: the cells of its table row, and the sizes of the
// cells that print smaller than the table's.
struct PrintedLine
{
    QStringList cells;
    std::map<int, double> sizes;
};

// The sheet's lines and where each order line starts on them. An order line
// takes one sheet line, or as many as its text needs (each then holds its
// own part of the text); the lines it takes are counted as the sheet's, and
// it never breaks over a page, so every order line has its one place on the
// paper however the sheet is printed or continued.
struct SheetLines
{
    std::vector<PrintedLine> lines;
    std::vector<int> starts;
};

// A cell's text in one size: its lines, and the sheet lines they take.
struct CellFit
{
    double size = 0;
    QStringList lines;
    int room = 1;   // lines of the text one sheet line holds
    int span() const { return int((lines.size() + room - 1) / room); }
};

// A cell's text in the table's size and, while that does not do, in the
// smaller ones, largest first: until it stands on one line (a column that
// holds one line) or on one sheet line (the order text), or the smallest
// size is reached.
std::vector<CellFit> cellFits(const QString& text, int column, int width, double size, int rowHeight)
{
    std::vector<CellFit> fits;
    for (double s = size; s >= LegibleSize - 0.01; s -= SizeStep) {
        const PrintFont font{QStringLiteral("宋体"), s};
        fits.push_back({s, tableCellLines(text, font, width), std::max(1, tableCellLineRoom(rowHeight, font))});
        if (fits.back().lines.size() == 1 || (column == OrderTextColumn && fits.back().span() == 1))
            break;
    }
    return fits;
}

// The size a cell prints in, when its order line takes `span` sheet lines:
// the one where it stands on one line (but the order text), else the largest
// whose lines fit those sheet lines.
const CellFit& chosenFit(const std::vector<CellFit>& fits, int column, int span)
{
    if (column != OrderTextColumn && fits.back().lines.size() == 1)
        return fits.back();
    for (const CellFit& fit : fits)
        if (fit.span() <= span)
            return fit;
    return fits.back();
}

// The fewest sheet lines a cell's text takes in any of its sizes.
int fewestSpan(const std::vector<CellFit>& fits)
{
    int fewest = fits.front().span();
    for (const CellFit& fit : fits)
        fewest = std::min(fewest, fit.span());
    return fewest;
}

// A text that even in the smallest size needs more sheet lines than its
// order line has (an order text marked cancelled in lines counted without
// the mark) ends in the last line it has room for, cut with "…".
CellFit cutToSpan(const CellFit& fit, int span, int width)
{
    const qsizetype room = qsizetype(span) * fit.room;
    if (fit.lines.size() <= room)
        return fit;
    CellFit cut = fit;
    cut.lines = fit.lines.first(room);
    QString& last = cut.lines.last();
    const PrintFont font{QStringLiteral("宋体"), fit.size};
    const QString ellipsis = QStringLiteral("…");
    while (!last.isEmpty() && tableCellLines(last + ellipsis, font, width).size() > 1) {
        last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
    }
    last += ellipsis;
    return cut;
}

// Each text of a column is measured once a build.
using MeasuredTexts = std::map<std::pair<int, QString>, std::vector<CellFit>>;

const std::vector<CellFit>& measuredFits(MeasuredTexts& measured, const QString& text, int column,
                                         const std::vector<int>& widths, double size, int rowHeight)
{
    auto known = measured.find({column, text});
    if (known == measured.end())
        known = measured.emplace(std::pair(column, text), cellFits(text, column, widths[size_t(column)], size, rowHeight))
                    .first;
    return known->second;
}

// rows: the order lines' entries 0 … 12, and LinesCountedByEntry where a
// line has it.
SheetLines layOutLines(const std::vector<QStringList>& rows, const std::vector<int>& widths, double size,
                       int rowHeight, int pageLines)
{
    SheetLines out;
    // A sheet repeats its dates, doses, routes, names and many order texts.
    MeasuredTexts measured;
    int at = 0;
    for (const QStringList& row : rows) {
        // The order line takes the sheet lines its longest cell needs in the
        // size that needs fewest; its order text counts by the text it is
        // counted by where it has one.
        std::map<int, const std::vector<CellFit>*> fits;
        int span = 1;
        for (int c = 2; c < int(widths.size()) && c < row.size(); ++c) {
            if (widths[size_t(c)] <= 0 || row[c].isEmpty())
                continue;
            const std::vector<CellFit>& cell = measuredFits(measured, row[c], c, widths, size, rowHeight);
            fits[c] = &cell;
            if (c != OrderTextColumn && cell.back().lines.size() == 1)
                continue;
            const QString countedBy = c == OrderTextColumn ? row.value(LinesCountedByEntry) : QString();
            span = std::max(span, countedBy.isEmpty()
                                      ? fewestSpan(cell)
                                      : fewestSpan(measuredFits(measured, countedBy, c, widths, size, rowHeight)));
        }
        if (span <= pageLines && at % pageLines + span > pageLines)
            at += pageLines - at % pageLines;
        out.starts.push_back(at);
        out.lines.resize(size_t(at + span), PrintedLine{QStringList(13, QString()), {}});
        PrintedLine& first = out.lines[size_t(at)];
        for (int c = 0; c < row.size() && c < 13; ++c) {
            const auto cell = fits.find(c);
            if (cell == fits.end()) {
                first.cells[c] = row[c];
                continue;
            }
            // Each sheet line holds its own part of the text; the last the rest.
            const CellFit fit = cutToSpan(chosenFit(*cell->second, c, span), span, widths[size_t(c)]);
            for (int l = 0; l < fit.span() && l < span; ++l) {
                PrintedLine& line = out.lines[size_t(at + l)];
                line.cells[c] = fit.lines.mid(l * fit.room, l + 1 < span ? fit.room : -1).join(QString());
                if (fit.size != size)
                    line.sizes[c] = fit.size;
            }
        }
        at += span;
    }
    return out;
}

// One drawing step of a header or footer: a step the control refuses is
// skipped and the next one drawn.
template <class F>
void drawStep(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

class SheetBuilder
{
public:
    explicit SheetBuilder(FrmPrintPre& preview) : w(preview), p(preview.vsPrint()) {}

    void buildOrderSheet();
    void buildSurgerySheet();
    void buildSurgerySheet16K();

private:
    bool a4() const { return gSysParam.PrintMode == 1; }
    bool longTerm() const { return w.P_Ls_clbz == 0; }
    int ml() const { return p.MarginLeft(); }
    int mr() const { return p.PageWidth() - p.MarginRight(); }

    void font(const QString& name, double size, bool bold, int align = -1)
    {
        p.setFontName(name);
        p.setFontSize(size);
        p.setFontBold(bold);
        if (align >= 0)
            p.setTextAlign(align);
    }
    void textAt(int x, const QString& text)
    {
        p.setCurrentX(x);
        p.Text(text);
    }
    void vertical(int x, int fromY, int toY) { p.DrawLine(x, fromY, x, toY); }
    // The column titles are written in the text flow, whose lines are no
    // taller than their fonts here: the flow is put at the top of the ruled
    // frame, so each title line falls into its row of the frame.
    void titlesFrom(int frameTop)
    {
        if (p.CurrentY() < frameTop)
            p.setCurrentY(frameTop);
    }

    // Name, sex and age of the patient line; a newborn's orders are the
    // child's, under the mother's name.
    QString name() const { return w.PrintMYYZ == 2 ? w.p_ls_xm + QStringLiteral("子女") : w.p_ls_xm; }
    QString sex() const { return w.PrintMYYZ == 2 ? QStringLiteral(" ") : w.p_ls_Sex; }
    QString age() const { return w.PrintMYYZ == 2 ? QStringLiteral(" ") : w.p_ls_Age; }

    QString patientLine(const QString& wardLabel, const QString& bedLabel) const
    {
        return wardLabel + w.P_ls_bq + bedLabel + w.P_ls_bedno + QStringLiteral("  姓名：") + name() +
               QStringLiteral("  性别：") + sex() + QStringLiteral("  年龄：") + age() + QStringLiteral("  病人ID：") +
               w.P_ls_brId;
    }

    void titleBlock(const QString& title, double blankLineSize)
    {
        drawStep([&] { font(FontHei, 14, true, taCenterBottom); });
        drawStep([&] { p.Text(gSysParam.Hospital); });
        drawStep([&] { p.Paragraph(); });
        drawStep([&] { font(FontHei, 18, true, taCenterBottom); });
        drawStep([&] { p.Paragraph(title); });
        drawStep([&] { font(FontSong, blankLineSize, true, taCenterBottom); });
        drawStep([&] { p.Paragraph(); });
    }

    struct OneGroupA4 {
        const SheetColumns& columns;
        double spacer, size;
        QString group;
        std::vector<std::pair<int, const char*>> titles;
    };
    void oneGroupFrameA4(const OneGroupA4& frame);
    // The long-term sheet's box: rules at the top, under the group titles and
    // under the column titles; the borders and the rules between groups
    // (`spans`) through both title rows, the other column rules from under
    // the group titles, all down to bottom.
    void longTermRules(std::array<int, 3> rows, int bottom, const SheetColumns& columns,
                       std::initializer_list<int> spans)
    {
        drawStep([&] {
            for (int y : rows)
                p.DrawLine(ml(), y, mr(), y);
            for (int x : {ml(), mr()})
                vertical(x, rows[0], bottom);
            for (int x : spans)
                vertical(x, rows[0], bottom);
            for (int x : columns.rules())
                if (std::find(spans.begin(), spans.end(), x) == spans.end())
                    vertical(x, rows[1], bottom);
        });
    }
    // The column titles of a long-term sheet, written from the frame's top:
    // 开始, the group and 停止 (at stopX), then 日/月, 时间, 药品 and the
    // further titles in the flow, and the titles placed at their columns.
    struct LongTermTitles {
        int top;
        double spacer, size;
        int stopX;
        QString stop;
        QStringList inFlow;
        std::vector<std::pair<int, const char*>> placed;
    };
    void longTermTitles(const LongTermTitles& t)
    {
        drawStep([&] {
            titlesFrom(t.top);
            p.setTextAlign(taLeftMiddle);
            p.setFontSize(t.spacer);
            p.Paragraph();
            p.setFontSize(t.size);
            p.Text(Space(4) + QStringLiteral("开  始") + Space(3));
            p.Text(Space(27) + QStringLiteral("长 期 医 嘱") + Space(27));
            textAt(t.stopX, t.stop);
            p.setFontSize(10);
            p.Paragraph();
            p.Paragraph();
            p.setFontSize(t.size);
            p.Text(QStringLiteral(" 日/月 "));
            p.Text(QStringLiteral(" 时间"));
            p.Text(Space(11) + QStringLiteral("药    品") + Space(11));
            for (const QString& title : t.inFlow)
                p.Text(title);
            for (const auto& [x, title] : t.placed)
                textAt(x, QString::fromUtf8(title));
        });
    }
    void drawA4SheetHeader();
    void drawA4SurgeryHeader();
    void drawA4PageFooter(int page);
    void titleBlock16K(const QString& title, const QString& wardLabel);
    void oneGroupFrame16K(int timeX, int orderX, int underStartEnd, const std::vector<int>& signatures);
    void draw16KSheetHeader();
    void draw16KSurgeryHeader();
    void draw16KPageFooter(int page);
    void pageHeader();
    void pageFooter(int page);
    void pageBreak()
    {
        p.setCurrentX(w.P_ls_X);
        p.setCurrentY(w.P_ls_y);
    }
    // A page's table of sheet lines; none stands for a line on paper already.
    void pageTable(const std::vector<const PrintedLine*>& lines, int ruleStart, bool surgery);
    void runPages(bool surgery, const std::vector<int>& widths);

    FrmPrintPre& w;
    PrintSurface& p;
    bool drawPageFrame = false;
    int pageLines = 0;
};

// ---- A4 headers and footer ---------------------------------------------------

// The frame of the A4 temporary and anaesthesia sheets: one group of columns
// under 开始 (date and time, divided under its rule), the order column and
// the signature and time columns.
void SheetBuilder::oneGroupFrameA4(const OneGroupA4& f)
{
    const int L = ml(), R = mr(), bottom = p.PageHeight() - 1200;
    const std::vector<int> rules = f.columns.rules();
    drawStep([&] {
        p.DrawLine(L, 2300, R, 2300);
        p.DrawLine(L, 2700, rules[1], 2700);
        p.DrawLine(L, 3050, R, 3050);
        vertical(L, 2300, bottom);
        vertical(R, 2300, bottom);
        vertical(rules[0], 2700, bottom);
        for (size_t i = 1; i < rules.size(); ++i)
            vertical(rules[i], 2300, bottom);
    });
    drawStep([&] {
        titlesFrom(2300);
        p.setTextAlign(taLeftMiddle);
        p.setFontSize(f.spacer);
        p.Paragraph();
        p.setFontSize(f.size);
        p.Text(Space(3) + QStringLiteral("开  始") + Space(3));
        p.Paragraph();
        p.Text(Space(12));
        p.Text(Space(27) + f.group);
        for (const auto& [x, t] : f.titles)
            textAt(x, QString::fromUtf8(t));
        p.setFontSize(10);
        p.Paragraph();
        p.setFontSize(f.size);
        textAt(550, QStringLiteral("日/月"));
        textAt(1150, QStringLiteral("时间"));
    });
}

void SheetBuilder::drawA4SheetHeader()
{
    if (drawPageFrame) {
        titleBlock(longTerm() ? QStringLiteral("长期医嘱单") : QStringLiteral("临时医嘱单"), 11);
        drawStep([&] {
            if (gPrintMrNo)
                p.Paragraph(QStringLiteral("姓名：") + name() + QStringLiteral("  性别：") + sex() +
                            QStringLiteral("  年龄：") + age() + QStringLiteral("  科室：") + w.P_ls_KS +
                            QStringLiteral("  床号：") + w.P_ls_bedno + QStringLiteral("  住院号：") + w.P_ls_mr);
            else
                p.Paragraph(patientLine(QStringLiteral("病区："), QStringLiteral("  床号：")));
        });
        drawStep([&] {
            p.setFontSize(10);
            p.setFontBold(false);
        });
        const int bottom = p.PageHeight() - 1200;
        if (longTerm()) {
            longTermRules({2300, 2700, 3100}, bottom, ColumnsA4Long, {1680, 7200, 8700});
            longTermTitles({2300, 6, 9, 9800, QStringLiteral("停  止"), {},
                            {{5300, "剂量"}, {6300, "用  法"}, {7400, "医生"}, {8200, "护士"}, {8800, "日/月"},
                             {9400, "时间"}, {10000, "医生"}, {10800, "护士"}}});
        } else if (gSysParam.PrintCopyColumn == 1) {
            oneGroupFrameA4({ColumnsA4TempCopy, 6, 9, QStringLiteral("临 时 医 嘱"),
                             {{6440, "医师签名"}, {7440, "转抄时间"}, {8505, "转抄者"}, {9390, "执行时间"},
                              {10600, "执行者"}}});
        } else {
            oneGroupFrameA4({ColumnsA4Temp, 6, 9, QStringLiteral("临 时 医 嘱"),
                             {{8100, "医师签名"}, {9200, "执行时间"}, {10300, "执行者签名"}}});
        }
        drawStep([&] { p.setCurrentY(2900); });
    }
    // The table begins one line of the frame's size below 2900, whether the
    // frame is drawn now or is on the paper already (a continuation).
    drawStep([&] {
        p.setFontSize(10);
        p.Paragraph();
    });
}

void SheetBuilder::drawA4SurgeryHeader()
{
    if (drawPageFrame) {
        titleBlock(QStringLiteral("麻醉医嘱单"), 10);
        drawStep([&] {
            p.Paragraph(patientLine(QStringLiteral("  病区："), QStringLiteral("  床号：")));
        });
        drawStep([&] {
            p.Paragraph();
            p.setFontSize(10);
            p.setFontBold(false);
        });
        oneGroupFrameA4({ColumnsSurgery, 4, 8, QStringLiteral("麻 醉 医 嘱"),
                         {{7600, "医师签名"}, {8600, "执行时间"}, {9600, "转抄护士"}, {10600, "转抄时间"}}});
        drawStep([&] { p.setCurrentY(2900); });
    }
    // The table begins one line of the frame's size below 2900, whether the
    // frame is drawn now or is on the paper already (a continuation).
    drawStep([&] {
        p.setFontSize(10);
        p.Paragraph();
    });
}

void SheetBuilder::drawA4PageFooter(int page)
{
    const int y = p.PageHeight() - 1200;
    drawStep([&] {
        p.setCurrentY(y);
        p.setFontSize(12);
        p.setFontBold(false);
        p.setTextAlign(taCenterBottom);
    });
    drawStep([&] {
        if (drawPageFrame) {
            p.DrawLine(ml(), y, mr(), y);
            p.Text(QStringLiteral("第 ") + QString::number(page) + QStringLiteral("页"));
        } else {
            p.Text(QString());
        }
    });
}

// ---- the 16K page frame ------------------------------------------------------

// The head of every 16K sheet: hospital, title, patient line, and the font
// the frame is drawn in.
void SheetBuilder::titleBlock16K(const QString& title, const QString& wardLabel)
{
    titleBlock(title, 10);
    drawStep([&] { p.Paragraph(patientLine(wardLabel, QStringLiteral(" 床号："))); });
    drawStep([&] { p.Paragraph(); });
    drawStep([&] {
        p.setFontSize(10);
        p.setFontBold(false);
    });
}

// The frame of the 16K temporary and surgery sheets: one group of columns
// under 开始 (date and time, divided at timeX), the order column from orderX
// and three signature columns from the first of `signatures`, each over both
// title rows. The rule under 开始 ends at underStartEnd.
void SheetBuilder::oneGroupFrame16K(int timeX, int orderX, int underStartEnd, const std::vector<int>& signatures)
{
    const int L = ml(), R = mr(), B = p.PageHeight() - p.MarginBottom() - 1500;
    std::vector<int> columns{L, orderX};
    columns.insert(columns.end(), signatures.begin(), signatures.end());
    columns.push_back(R);
    drawStep([&] {
        p.DrawLine(L, 1800, R, 1800);
        p.DrawLine(L, 2200, underStartEnd, 2200);
        p.DrawLine(L, 2600, R, 2600);
        for (int x : columns)
            vertical(x, 1800, B);
        vertical(timeX, 2200, B);
    });
    drawStep([&] {
        titlesFrom(1800);
        p.setTextAlign(taLeftMiddle);
        p.setFontSize(4);
        p.Paragraph();
        p.setFontSize(8);
        p.Text(Space(3) + QStringLiteral("开  始") + Space(3));
        p.Paragraph();
        p.Text(Space(12));
        p.Text(Space(27) + (w.G_form == SheetKindSurgery ? QStringLiteral("手 术 医 嘱") : QStringLiteral("临 时 医 嘱")));
        textAt(7450, QStringLiteral("医师签名"));
        textAt(8450, QStringLiteral("执行时间"));
        textAt(9500, QStringLiteral("执行者签名"));
        p.setFontSize(8);
        p.Paragraph();
        p.Text(QStringLiteral(" 日/月"));
        p.Text(Space(2) + QStringLiteral("时间"));
    });
}

void SheetBuilder::draw16KSheetHeader()
{
    if (drawPageFrame) {
        const bool lng = longTerm();
        titleBlock16K(lng ? QStringLiteral("长期医嘱单") : QStringLiteral("临时医嘱单"),
                      lng ? QStringLiteral("病区：") : QStringLiteral("  病区："));
        if (lng) {
            const int B = p.PageHeight() - p.MarginBottom() - 1500;
            longTermRules({1800, 2200, 2600}, B, Columns16KLong, {1690, 6550, 7950});
            longTermTitles({1800, 4, 8, 8000, Space(10) + QStringLiteral("停  止"), {},
                            {{4390, "剂量"}, {5530, "用  法"}, {6740, "医生"}, {7440, "护士"}, {8090, "日月"},
                             {8690, "时间"}, {9355, "医生"}, {10085, "护士"}}});
        } else {
            const std::vector<int> rules = Columns16KTemp.rules();
            // Its rule under 开始 stops short of the order column's.
            oneGroupFrame16K(rules[0], rules[1], rules[1] - 40, {rules.begin() + 2, rules.end()});
        }
        drawStep([&] { p.setCurrentY(2450); });
    }
    // The table begins one line of the titles' size below 2450, whether the
    // frame is drawn now or is on the paper already (a continuation).
    drawStep([&] {
        p.setFontSize(8);
        p.Paragraph();
    });
}

void SheetBuilder::draw16KSurgeryHeader()
{
    titleBlock16K(QStringLiteral("手术医嘱单"), QStringLiteral("  病区："));
    oneGroupFrame16K(1070, 1570, 1570, {7200, 8300, 9300});
    drawStep([&] {
        p.Paragraph();
        p.Paragraph();
        // The rows follow the titles in the flow, but never above the rule
        // under them.
        if (p.CurrentY() < 2600 + 60)
            p.setCurrentY(2600 + 60);
    });
}

void SheetBuilder::draw16KPageFooter(int page)
{
    const int B = p.PageHeight() - p.MarginBottom() - 1500;
    drawStep([&] {
        p.setCurrentY(B);
        p.setFontSize(11);
        p.setFontBold(false);
        p.setTextAlign(taCenterBottom);
    });
    drawStep([&] {
        if (drawPageFrame) {
            p.DrawLine(ml(), B, mr(), B);
            p.Text(QStringLiteral("第 ") + QString::number(page) + QStringLiteral("页") + Space(10) +
                   QStringLiteral("医生签名:"));
        } else {
            p.Text(QString());
        }
    });
}

// ---- the table sheets ------------------------------------------------------

void SheetBuilder::pageHeader()
{
    const bool surgery = w.G_form == SheetKindSurgery;
    if (a4())
        surgery ? drawA4SurgeryHeader() : drawA4SheetHeader();
    else
        draw16KSheetHeader();
}

void SheetBuilder::pageFooter(int page)
{
    if (a4())
        drawA4PageFooter(page);
    else
        draw16KPageFooter(page);
}

void SheetBuilder::pageTable(const std::vector<const PrintedLine*>& lines, int ruleStart, bool surgery)
{
    const int n = int(lines.size());
    const double size = surgery ? 8 : 9;
    TableRows body;
    for (const PrintedLine* line : lines)
        body.push_back(line ? line->cells : QStringList(13, QString()));
    p.StartTable();
    p.AddTable(w.G_fmt, w.G_tablename, body, 0, 0, false);
    p.setTableCell(tcFontSize, size);
    for (int r = 0; r < n; ++r)
        if (lines[size_t(r)])
            for (const auto& [col, smaller] : lines[size_t(r)]->sizes)
                p.setTableCell(tcFontSize, r + 1, col, r + 1, col, smaller);
    p.setTableCell(tcAlign, 1, 1, n, 11, 6);
    p.setTableCell(tcRowHeight, 0, 0, n, 11, surgery ? SurgeryRowHeight : OrderRowHeight);
    const bool ruled = longTerm() ? gSysParam.LongRule == 1 : gSysParam.TempRule == 1;
    if (ruled)
        p.setTableCell(tcRowBorder, ruleStart, 1, n, 12, tbBottom);
    p.setTableBorder(tbNone);
    p.EndTable();
}

// The page loop shared by the long-term, temporary and A4 surgery sheets.
void SheetBuilder::runPages(bool surgery, const std::vector<int>& widths)
{
    drawPageFrame = false;
    w.P_ls_X = qint16(p.MarginLeft());
    w.P_ls_y = qint16(p.PageHeight() + w.P_ls_y);
    p.StartDoc();
    p.setFontSize(surgery ? 8 : 9);
    p.setFontName(FontSong);
    p.setFontBold(false);
    // Tables stand where the text alignment puts them. A page whose header is
    // drawn leaves it left-aligned; a continuation's first page draws none,
    // and must not take over what an earlier build left.
    p.setTextAlign(taLeftMiddle);

    const int R = w.G_content.ubound(2);
    const int PL = pageLines;
    if (PL <= 0)
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("FrmPrintPre"),
                       QStringLiteral("打印行数必须大于0"));
    // Every order line is laid out, those on paper too: where the lines to
    // print stand depends on the lines the earlier ones took.
    const int entries = w.G_content.ubound(1) >= LinesCountedByEntry ? LinesCountedByEntry : 12;
    std::vector<QStringList> rows;
    for (int r = 0; r < R; ++r) {
        QStringList& row = rows.emplace_back();
        for (int c = 0; c <= entries; ++c)
            row << textOrEmpty(w.G_content(c, r));
    }
    const SheetLines sheet = layOutLines(rows, widths, surgery ? 8 : 9,
                                         surgery ? SurgeryRowHeight : OrderRowHeight, PL);
    const int total = int(sheet.lines.size());
    const int pages = total / PL + (total % PL > 0 ? 1 : 0);

    // A continuation prints from the first line not on paper, in its place:
    // the lines before it on its page stay blank, and the page's frame is on
    // the paper already unless that line begins a page. The start line is
    // the caller's; a rebuild reads it again.
    const int k = w.firstRowToPrint();
    const int first = k < R ? sheet.starts[size_t(k)] : total;
    drawPageFrame = first % PL == 0;
    if (!drawPageFrame)
        p.setCurrentY(a4() ? 2900 : 2450);
    for (int page = first / PL; page < pages; ++page) {
        pageHeader();
        const int from = page * PL;
        std::vector<const PrintedLine*> lines;
        for (int l = from; l < std::min(total, from + PL); ++l)
            lines.push_back(l < first ? nullptr : &sheet.lines[size_t(l)]);
        if (!surgery) {
            p.setFontSize(9);
            p.setFontName(FontSong);
            p.setFontBold(false);
        }
        // Rows on the paper already get no rule: theirs is printed.
        pageTable(lines, first > from ? first - from + 1 : 0, surgery);
        pageFooter(page + 1);
        pageBreak();
        drawPageFrame = true;
    }
}

void SheetBuilder::buildOrderSheet()
{
    const bool temp = !longTerm();
    const SheetColumns& columns = a4() ? (temp ? (gSysParam.PrintCopyColumn == 1 ? ColumnsA4TempCopy : ColumnsA4Temp)
                                               : ColumnsA4Long)
                                       : (temp ? Columns16KTemp : Columns16KLong);
    const std::vector<int> widths = columnWidths(columns, ml(), mr());
    w.G_fmt = tableFormat(columns, widths);
    // More lines than a page holds above its footer would run through the
    // footer (16K) or break the page inside the table (A4): a setting stored
    // before lines per page were checked prints as many as fit.
    pageLines = std::min<int>(w.PageLines, orderSheetLineCapacity(gSysParam.PrintMode));
    try {
        runPages(false, widths);
        p.EndDoc();
    } catch (...) {
        ShowError(currentError());
    }
}

void SheetBuilder::buildSurgerySheet()
{
    const std::vector<int> widths = columnWidths(ColumnsSurgery, ml(), mr());
    w.G_fmt = tableFormat(ColumnsSurgery, widths);
    // Its lines are lower than the order sheets': what fits there fits here.
    pageLines = std::min<int>(w.PageLines, orderSheetLineCapacity(gSysParam.PrintMode));
    try {
        runPages(true, widths);
        p.EndDoc();
    } catch (...) {
        ShowError(currentError());
    }
}

// ---- the 16K surgery sheet -----------------------------------------------------

// The charged items of the orders handed over for printing (those whose
// order text is in the sheet, from the first line to print), one order's
// items together.
Recordset surgeryItemRows(const FrmPrintPre& w)
{
    QStringList marks;
    QVariantList params{Trim(w.P_ls_brId), int(w.p_ls_visitid)};
    QSet<int> seen;
    if (w.G_content.isAllocated()) {
        for (int r = std::max(w.G_content.lbound(2), w.firstRowToPrint()); r <= w.G_content.ubound(2); ++r) {
            if (Trim(textOrEmpty(w.G_content(4, r))).isEmpty())
                continue;
            const int orderNo = int(Val(textOrEmpty(w.G_content(0, r))));
            if (seen.contains(orderNo))
                continue;
            seen.insert(orderNo);
            marks << QStringLiteral("?");
            params << orderNo;
        }
    }
    if (marks.isEmpty())
        return Recordset({"order_no", "Billing_Time", "Item_Name", "Item_Spec", "Amount", "Unit", "Charges",
                          "Doctor", "nurse"},
                         {});
    auto sql = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
    if (!sql)
        throw AppError(ErrNo::NotCreatable, QStringLiteral("医嘱打印"),
                       QStringLiteral("不能创建对象 Tarvello.SQLExcute"));
    return sql->ExecuteSQLText(
        QStringLiteral("select b.order_no, b.billing_time as Billing_Time, b.item_name as Item_Name,"
                       " b.item_spec as Item_Spec, b.amount as Amount, b.unit as Unit, b.charges as Charges,"
                       " o.doctor as Doctor, o.nurse as nurse"
                       " from inpbill.dbo.inp_bill_detail b"
                       " join ordadm.dbo.orders o on o.patient_id = b.patient_id and o.visit_id = b.visit_id"
                       " and o.order_no = b.order_no and o.order_sub_no = b.order_sub_no"
                       " where b.patient_id = ? and b.visit_id = ? and b.order_no in (") +
            marks.join(QLatin1Char(',')) + QStringLiteral(") order by b.order_no, b.item_no"),
        params);
}

void SheetBuilder::buildSurgerySheet16K()
{
    bool rowFailureTold = false;
    try {
        Recordset rows = surgeryItemRows(w);
        if (rows.Eof())
            throw AppError(200, QStringLiteral("医嘱打印"), QStringLiteral("无医嘱可打！"));
        // Each build compares order numbers afresh, so a rebuilt sheet's first
        // row keeps its date and time.
        w.P_ls_OrderNo = 0;
        drawPageFrame = false;
        w.P_ls_X = qint16(p.MarginLeft());
        w.P_ls_y = qint16(p.PageHeight() + w.P_ls_y);
        p.StartDoc();
        drawPageFrame = true;
        const int PL = w.PageLines;
        const int footerY = p.PageHeight() - p.MarginBottom() - 1500;
        if (PL <= 0)
            throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("医嘱打印"),
                           QStringLiteral("打印行数必须大于0"));
        int page = 0;
        try {
            while (!rows.Eof()) {
                draw16KSurgeryHeader();
                int rowHeight = 0;
                for (int line = 1; line <= PL; ++line) {
                    // No more rows on a page than fit above its footer.
                    if (rowHeight > 0 && p.CurrentY() + rowHeight > footerY)
                        break;
                    const int rowTop = p.CurrentY();
                    try {
                        drawStep([&] { font(p.FontName(), 8, false, taLeftMiddle); });
                        const QVariant orderNo = rows.Fields("order_no").Value();
                        // A line without a billing time prints none, not the zero date.
                        const QVariant billedAt = rows.Fields("Billing_Time").Value();
                        const bool notBilled = isNoDate(billedAt);
                        const QDateTime billed = notBilled ? QDateTime() : CDate(billedAt);
                        if (CLng(orderNo) != w.P_ls_OrderNo) {
                            w.P_ls_OrderNo = CInt(orderNo);
                            textAt(510, QStringLiteral(" ") + (notBilled ? QString()
                                                                         : billed.toString(QStringLiteral("dd")) +
                                                                               QStringLiteral("/") +
                                                                               billed.toString(QStringLiteral("MM"))));
                            textAt(1100, notBilled ? QString() : billed.toString(QStringLiteral("HH:mm")));
                        }
                        textAt(1700, Left(Trim(textOrEmpty(rows.Fields("Item_Name").Value())), 60));
                        const QString amount = Trim(textOrEmpty(rows.Fields("Amount").Value()));
                        const QString size = Trim(textOrEmpty(rows.Fields("Item_Spec").Value()));
                        const QString unit = Trim(textOrEmpty(rows.Fields("Unit").Value()));
                        textAt(5000, size == QLatin1String("/")
                                         ? amount + QStringLiteral("  (") + unit + QStringLiteral(")")
                                         : amount + QStringLiteral("  (") + size + QStringLiteral("/") + unit +
                                               QStringLiteral(")"));
                        textAt(6400, Format(rows.Fields("Charges").Value(), QStringLiteral("###0.00")));
                        if (gSwOrderPrint) {
                            textAt(7250, Left(Trim(textOrEmpty(rows.Fields("Doctor").Value())), 12));
                            if (w.P_ls_OrderNurse == 0)
                                textAt(9400, Left(Trim(textOrEmpty(rows.Fields("nurse").Value())), 12));
                            if (!notBilled && billed > dateZero())
                                textAt(8200, QStringLiteral("  ") + billed.toString(QStringLiteral("dd/MM HH:mm")));
                        }
                    } catch (...) {
                        // A row that cannot be printed is told once and passed
                        // over; the sheet goes on with the next.
                        if (!rowFailureTold)
                            ShowError(currentError());
                        rowFailureTold = true;
                    }
                    rows.MoveNext();
                    p.Paragraph();
                    p.Paragraph();
                    rowHeight = std::max(rowHeight, p.CurrentY() - rowTop);
                    if (rows.Eof())
                        break;
                }
                ++page;
                draw16KPageFooter(page);
                pageBreak();
            }
        } catch (...) {
            p.EndDoc();
            throw;
        }
        p.EndDoc();
    } catch (...) {
        ShowError(currentError());
    }
}

// ---- paper and margins -------------------------------------------------------

struct Margins {
    int top, bottom, left, right;
};

}  // namespace

void setUpOrderSheet(FrmPrintPre& w)
{
    const bool surgery = w.G_form == SheetKindSurgery;
    if (!surgery && w.G_form != SheetKindOrders)
        return;
    PrintSurface& p = w.vsPrint();
    const bool a4 = gSysParam.PrintMode == 1;
    const bool win98 = GetWindowsVersionName() == QLatin1String("Win98");
    if (a4) {
        if (win98) {
            p.setPaperSize(pprUser);
            p.setPaperWidth(12000);
            p.setPaperHeight(17000);
        } else {
            p.setPaperSize(pprA4);
        }
    } else if (win98) {
        p.setPaperSize(pprUser);
        p.setPaperWidth(11714);
        p.setPaperHeight(14857);
    } else {
        p.setPaperSize(SelectPaperForm(QStringLiteral("16K"), 0, PaperFormSize{200000, 260000}));
    }
    Margins m{};
    if (!surgery)
        m = a4 ? Margins{1000, 900, 500, 500} : win98 ? Margins{500, 500, 500, 800} : Margins{500, 500, 500, 730};
    else
        m = a4 ? Margins{1000, 800, 500, 500} : win98 ? Margins{500, 500, 600, 500} : Margins{500, 800, 500, 1000};
    p.setMarginTop(m.top);
    p.setMarginBottom(m.bottom);
    p.setMarginLeft(m.left);
    p.setMarginRight(m.right);

    SheetBuilder builder(w);
    if (!surgery)
        builder.buildOrderSheet();
    else if (a4)
        builder.buildSurgerySheet();
    else
        builder.buildSurgerySheet16K();
}

void installOrderSheetLayouts()
{
    FrmPrintPre::installDocumentSetUp(&setUpOrderSheet);
}
