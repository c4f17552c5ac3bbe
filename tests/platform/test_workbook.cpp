/*
 * Tests the two spreadsheet writers, writeNewWorkbook and fillTemplateWorkbook, by writing
 * workbooks into temporary folders and reading them back through WorkbookOnDisk, which gives the
 * sheets, each cell's kind, value and style, raw archive parts and parsed XML. Templates are built
 * with libxlsxwriter, which counts rows and columns from zero, while WorkbookSheet counts from
 * one, so libxlsxwriter's row 6 column 3 and the sheet's row 7 column 4 are both D7. The failure
 * cases check that a refused write leaves any earlier file byte for byte and leaves no stray file
 * beside it. A fixture that needs root checks that the writer module and templates in a shared
 * program folder are refused when another user could change them.
 */
#include "platform/Workbook.h"

#include "platform/AppPaths.h"
#include "platform/FileTrust.h"
#include "support/SecondUser.h"

#include "support/DisguisedTexts.h"
#include "support/WorkbookOnDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/WorkbookOnDisk.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using Cells = std::map<QString, WorkbookOnDisk::Cell>;

// Expected text cell as WorkbookOnDisk reports it; an empty style means the cell names no style of
// its own.
WorkbookOnDisk::Cell textCell(const char* value, const QString& style = QString())
{
    return {QStringLiteral("text"), QString::fromUtf8(value), style, false};
}
// Expected number cell; the value is the decimal text stored in the sheet and is compared as a
// string, so "1234.5" must match exactly.
WorkbookOnDisk::Cell numberCell(const char* value, const QString& style = QString())
{
    return {QStringLiteral("number"), QString::fromUtf8(value), style, false};
}

// Returns the marker "<missing>" when the file cannot be opened, so a vanished file never compares
// equal to expected contents, empty ones included.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file's contents; used to plant an earlier export, or a file that is not a workbook,
// before each case.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A template as the hospital keeps one: a heading in a bordered bold cell, a
// merged title row, column widths, a formula, a second sheet.
QString makeOrderSheetTemplate(const QDir& dir)
{
    // Zero-based cells: the heading in A1, the title merged over A2:K2, A6, then the boxed D7, a
    // formula in E7 with a cached result of 2, and G7.
    const QString path = dir.filePath(QStringLiteral("长期医嘱单.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_border(heading, LXW_BORDER_THIN);
    lxw_format* boxed = workbook_add_format(book);
    format_set_border(boxed, LXW_BORDER_THIN);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "医嘱单");
    // Width 9 on columns A to K gives the sheet a cols element, which the filled-template test
    // expects to survive.
    worksheet_set_column(sheet, 0, 10, 9, nullptr);
    worksheet_write_string(sheet, 0, 0, "医院名称", heading);
    // The merge writes every cell of A2:K2, which is why the filled sheet lists A2 through K2.
    worksheet_merge_range(sheet, 1, 0, 1, 10, "长期医嘱单", heading);
    worksheet_write_string(sheet, 5, 0, "日期", heading);
    worksheet_write_string(sheet, 6, 3, "旧剂量", boxed);
    worksheet_write_formula_num(sheet, 6, 4, "=1+1", boxed, 2);
    worksheet_write_string(sheet, 6, 6, "旧护士", boxed);
    lxw_worksheet* notes = workbook_add_worksheet(book, "说明");
    worksheet_write_string(notes, 0, 0, "每页二十行", nullptr);
    // EXPECT rather than ASSERT, since a fatal gtest assertion cannot return from a function that
    // returns a value.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

TEST(WorkbookTest, NewWorkbookHoldsItsSheetsTextsNumbersAndTextColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("危机值.xlsx"));
    WorkbookSheet first(QStringLiteral("sheet1"));
    // Columns 2 to 7 (B to G) become text columns 18 wide, so B1 below takes the text format while
    // A1, H2 and AA3 do not.
    first.setColumns(2, 7, 18, true);
    first.setText(1, 1, QStringLiteral("科室名称"));
    // A date-like text in text column B, the case the text format is needed for.
    first.setText(1, 2, QStringLiteral("05/03"));
    first.setText(2, 1, QStringLiteral(" 内科 "));
    // Row 2, column 8 is H2; column 27 on the next line is AA3, past the single letters.
    first.setNumber(2, 8, 1234.5);
    first.setNumber(3, 27, -0.25);
    // Writing the same cell twice keeps only the later value.
    first.setText(3, 1, QStringLiteral("replaced"));
    first.setText(3, 1, QStringLiteral("合计"));
    // An empty text writes no cell, so A4 is absent from the expected map below.
    first.setText(4, 1, QString());
    WorkbookSheet second(QStringLiteral("工作量"));
    second.setNumber(1, 1, 7);

    // Seeded with a marker, so a failure message shows whether the writer set the error at all.
    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(writeNewWorkbook(path, {first, second}, &error)) << error.toStdString();

    WorkbookOnDisk book(path);
    ASSERT_TRUE(book.isOpen());
    // Sheets come back in the order given, each paired with the archive part that holds its cells.
    const auto sheets = book.sheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].first, QStringLiteral("sheet1"));
    EXPECT_EQ(sheets[1].first, QStringLiteral("工作量"));

    Cells cells = book.cells(sheets[0].second);
    // A text in a text column carries the text format, so the spreadsheet
    // does not read it as a date.
    const QString textStyle = cells[QStringLiteral("B1")].style;
    // 49 is the built-in number format for text in the spreadsheet standard.
    EXPECT_EQ(book.numberFormatOf(textStyle), 49);
    EXPECT_EQ(cells, (Cells{{QStringLiteral("A1"), textCell("科室名称")},
                            {QStringLiteral("B1"), textCell("05/03", textStyle)},
                            {QStringLiteral("A2"), textCell(" 内科 ")},
                            {QStringLiteral("H2"), numberCell("1234.5")},
                            {QStringLiteral("AA3"), numberCell("-0.25")},
                            {QStringLiteral("A3"), textCell("合计")}}));
    EXPECT_EQ(book.cells(sheets[1].second), (Cells{{QStringLiteral("A1"), numberCell("7")}}));
}

// A stored text whose format controls would turn a dose around in the
// spreadsheet program is written as the lists show it, new or in a template.
TEST(WorkbookTest, DisguisedTextsAreWrittenInStoredOrder)
{
    QTemporaryDir dir;
    // Each entry pairs a text as stored with the text as the lists show it; the writer must store
    // the shown form.
    const std::vector<DisguisedText> texts = disguisedTexts();
    WorkbookSheet sheet(QStringLiteral("医嘱单"));
    Cells expected;
    for (int i = 0; i < int(texts.size()); ++i) {
        // Rows from 8 in column 3, so entry i lands in cell C(8+i).
        sheet.setText(8 + i, 3, texts[size_t(i)].stored);
        expected[QStringLiteral("C%1").arg(8 + i)] = {QStringLiteral("text"), texts[size_t(i)].shown, QString(), false};
    }
    const QString made = dir.filePath(QStringLiteral("new.xlsx"));
    QString error;
    ASSERT_TRUE(writeNewWorkbook(made, {sheet}, &error)) << error.toStdString();
    WorkbookOnDisk book(made);
    ASSERT_TRUE(book.isOpen());
    // The new workbook must match exactly, styles included: no column format was set, so every
    // style is empty.
    EXPECT_EQ(book.cells(book.sheets()[0].second), expected);

    const QString filled = dir.filePath(QStringLiteral("filled.xlsx"));
    // The same sheet filled into the template is compared by value only.
    ASSERT_TRUE(fillTemplateWorkbook(makeOrderSheetTemplate(QDir(dir.path())), filled, {sheet}, &error))
        << error.toStdString();
    WorkbookOnDisk fromTemplate(filled);
    ASSERT_TRUE(fromTemplate.isOpen());
    Cells cells = fromTemplate.cells(fromTemplate.sheets()[0].second);
    for (const auto& [at, cell] : expected)
        EXPECT_EQ(cells[at].value, cell.value) << at.toStdString();
}

TEST(WorkbookTest, RefusedWorkbookLeavesTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    // Each case is one way a sheet list is refused as a whole: a slash in a sheet name, a
    // 32-character name, one past the 31 the format allows, a repeated name, row 0 in a one-based
    // sheet, column 16385, one past XFD, and a column range given backwards.
    const struct
    {
        const char* name;
        std::vector<WorkbookSheet> sheets;
    } cases[] = {
        {"sheet name with a slash", {WorkbookSheet(QStringLiteral("a/b"))}},
        {"sheet name too long", {WorkbookSheet(QString(32, QLatin1Char('x')))}},
        {"two sheets of one name", {WorkbookSheet(QStringLiteral("s")), WorkbookSheet(QStringLiteral("s"))}},
        {"row 0", {[] { WorkbookSheet s; s.setText(0, 1, QStringLiteral("x")); return s; }()}},
        {"column past the last", {[] { WorkbookSheet s; s.setNumber(1, 16385, 1); return s; }()}},
        {"columns backwards", {[] { WorkbookSheet s; s.setColumns(5, 2, 10); return s; }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten each case, so every refusal is checked against the same earlier bytes.
        writeFile(path, "earlier export");
        QString error;
        EXPECT_FALSE(writeNewWorkbook(path, c.sheets, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), QByteArray("earlier export"));
        // Only the export stays in the folder; the refused write leaves no temporary or hidden
        // file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.xlsx")});
    }
}

TEST(WorkbookTest, FilledTemplateKeepsEverythingButTheWrittenValues)
{
    QTemporaryDir dir;
    const QString templ = makeOrderSheetTemplate(QDir(dir.path()));
    const QString path = dir.filePath(QStringLiteral("P001长期医嘱单.xlsx"));
    WorkbookOnDisk before(templ);
    ASSERT_TRUE(before.isOpen());
    // The template's cells, styles included, are the base of the expected result, so every cell
    // not written must come back unchanged.
    const Cells templateCells = before.cells("xl/worksheets/sheet1.xml");
    const QString headingStyle = templateCells.at(QStringLiteral("A1")).style;
    const QString boxedStyle = templateCells.at(QStringLiteral("D7")).style;

    WorkbookSheet orders;  // the template's first sheet
    // A1 is the bold bordered heading; it keeps its style while its text changes.
    orders.setText(1, 1, QStringLiteral("人民医院"));
    // A4 and A7 have no template cell and column A has no format, so both are written with no
    // style.
    orders.setText(4, 1, QStringLiteral("病区:内科"));
    orders.setText(7, 1, QStringLiteral("05/03"));
    orders.setText(7, 4, QStringLiteral("0.5(g)"));
    orders.setNumber(7, 5, 3);
    // An empty text over the boxed G7 clears its value but keeps the cell and its style, where a
    // new workbook writes no cell at all.
    orders.setText(7, 7, QString());
    orders.setText(16, 3, QStringLiteral("  青霉素  "));
    // A named sheet is matched to the template's sheet of that name; the unnamed one above fills
    // the first.
    WorkbookSheet notes(QStringLiteral("说明"));
    notes.setText(2, 2, QStringLiteral("补"));

    QString error;
    ASSERT_TRUE(fillTemplateWorkbook(templ, path, {orders, notes}, &error)) << error.toStdString();

    WorkbookOnDisk book(path);
    ASSERT_TRUE(book.isOpen());
    Cells expected = templateCells;
    expected[QStringLiteral("A1")] = textCell("人民医院", headingStyle);
    expected[QStringLiteral("A4")] = textCell("病区:内科");
    expected[QStringLiteral("A7")] = textCell("05/03");
    expected[QStringLiteral("D7")] = textCell("0.5(g)", boxedStyle);
    // The formula goes with the value written over it.
    expected[QStringLiteral("E7")] = numberCell("3", boxedStyle);
    // Emptied: the cell keeps its border and loses its text.
    expected[QStringLiteral("G7")] = {QString(), QString(), boxedStyle, false};
    expected[QStringLiteral("C16")] = textCell("  青霉素  ");
    EXPECT_EQ(book.cells("xl/worksheets/sheet1.xml"), expected);

    // Rows and cells stay in order, as the spreadsheet requires.
    pugi::xml_document sheet = book.xml("xl/worksheets/sheet1.xml");
    QStringList order;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c"))
            order << QString::fromUtf8(c.attribute("r").value());
    // Row by row, and by column within a row: the new A4 and C16 fall between existing rows, and
    // the new A7 comes before D7, E7 and G7.
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("A1 A2 B2 C2 D2 E2 F2 G2 H2 I2 J2 K2 A4 A6 A7 D7 E7 G7 C16"));
    // The merge and the column widths survive the rewrite of the sheet.
    EXPECT_TRUE(sheet.child("worksheet").child("mergeCells"));
    EXPECT_TRUE(sheet.child("worksheet").child("cols"));

    // The notes sheet keeps its A1 and gains B2.
    EXPECT_EQ(book.cells("xl/worksheets/sheet2.xml"),
              (Cells{{QStringLiteral("A1"), textCell("每页二十行")}, {QStringLiteral("B2"), textCell("补")}}));
    // These parts must match the template byte for byte, so only the sheet parts change; the new
    // texts cannot have gone into the shared string table.
    for (const char* untouched : {"xl/styles.xml", "xl/sharedStrings.xml", "xl/workbook.xml", "[Content_Types].xml"})
        EXPECT_EQ(book.part(untouched), before.part(untouched)) << untouched;
}

// The rows an export adds to a template are formatted as the template
// formats its columns (or a formatted row): a cell written where the
// template has none takes that format, as a cell typed there would.
TEST(WorkbookTest, CellTheTemplateLacksTakesItsRowsOrColumnsFormat)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("临时医嘱单.xlsx"));
    {
        lxw_workbook* book = workbook_new(QFile::encodeName(templ).constData());
        lxw_format* wrapping = workbook_add_format(book);
        format_set_text_wrap(wrapping);
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        worksheet_set_column(sheet, 0, 0, 9, nullptr);
        worksheet_set_column(sheet, 1, 2, 36, wrapping);
        lxw_row_col_options options{};
        worksheet_set_row_opt(sheet, 9, LXW_DEF_ROW_HEIGHT, bold, &options);
        worksheet_write_string(sheet, 0, 0, "医院名称", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    WorkbookSheet sheet;
    sheet.setText(1, 1, QStringLiteral("人民医院"));
    sheet.setText(7, 3, QStringLiteral("注射用头孢哌酮钠舒巴坦钠(舒普深)2g+0.9%氯化钠注射液100ml"));
    sheet.setText(7, 4, QStringLiteral("2g"));
    sheet.setText(7, 2, QStringLiteral("08:00"));
    sheet.setText(10, 3, QStringLiteral("嘱托"));
    ASSERT_TRUE(fillTemplateWorkbook(templ, path, {sheet}));

    WorkbookOnDisk book(path);
    ASSERT_TRUE(book.isOpen());
    const Cells cells = book.cells("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(cells.at(QStringLiteral("A1")).style.isEmpty());
    EXPECT_TRUE(book.wrapsText(cells.at(QStringLiteral("C7")).style));
    EXPECT_TRUE(book.wrapsText(cells.at(QStringLiteral("B7")).style));
    EXPECT_TRUE(cells.at(QStringLiteral("D7")).style.isEmpty());
    const QString rowStyle = cells.at(QStringLiteral("C10")).style;
    EXPECT_FALSE(rowStyle.isEmpty());
    EXPECT_FALSE(book.wrapsText(rowStyle));
}

// A template saved by the spreadsheet carries its calculation chain, which
// names the formula cells; one written over must not stay named there.
TEST(WorkbookTest, FormulaWrittenOverDropsTheTemplatesCalculationChain)
{
    QTemporaryDir dir;
    const QString templ = makeOrderSheetTemplate(QDir(dir.path()));
    {
        // A calculation chain is added by hand: a content type override, a workbook relationship,
        // and the chain part naming E7, the template's formula cell.
        WorkbookOnDisk plain(templ);
        // part() gives nothing for an absent entry; these two are dereferenced unchecked because
        // the template holds them.
        QByteArray types = *plain.part("[Content_Types].xml");
        QByteArray rels = *plain.part("xl/_rels/workbook.xml.rels");
        types.replace("</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
        rels.replace("</Relationships>", "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/"
                                         "officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>"
                                         "</Relationships>");
        const QByteArray chain = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<c r=\"E7\" i=\"1\"/></calcChain>";
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(templ).constData(), 0, &err);
        ASSERT_TRUE(z);
        // libzip reads the buffer only when zip_close writes the archive, so the byte arrays must
        // live until then; they are locals of this block.
        const auto put = [z](const char* name, const QByteArray& bytes) {
            zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            // ZIP_FL_OVERWRITE replaces the entry of the same name; the chain part is new and is
            // simply added.
            zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        };
        put("[Content_Types].xml", types);
        put("xl/_rels/workbook.xml.rels", rels);
        put("xl/calcChain.xml", chain);
        ASSERT_EQ(zip_close(z), 0);
    }
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    WorkbookSheet sheet;
    // A number over E7 removes its formula, the case that leaves the chain naming a cell that is
    // no longer a formula.
    sheet.setNumber(7, 5, 3);
    ASSERT_TRUE(fillTemplateWorkbook(templ, path, {sheet}));

    WorkbookOnDisk book(path);
    ASSERT_TRUE(book.isOpen());
    // The chain part, its content type and its relationship must all be gone, while both sheets
    // remain.
    EXPECT_FALSE(book.part("xl/calcChain.xml"));
    EXPECT_FALSE(book.part("[Content_Types].xml")->contains("calcChain"));
    EXPECT_FALSE(book.part("xl/_rels/workbook.xml.rels")->contains("calcChain"));
    EXPECT_EQ(book.sheets().size(), 2u);
}

TEST(WorkbookTest, TemplateThatCannotBeFilledLeavesTheEarlierExport)
{
    QTemporaryDir dir;
    const QString templ = makeOrderSheetTemplate(QDir(dir.path()));
    const QString notAWorkbook = dir.filePath(QStringLiteral("临时医嘱单.xlsx"));
    // Bytes that are not a zip archive, under a workbook's name.
    writeFile(notAWorkbook, "not a zip archive");
    const QString path = dir.filePath(QStringLiteral("P001长期医嘱单.xlsx"));
    // Cases: a template path that does not exist, a file that is not a workbook, a sheet name the
    // template lacks, and column 0 in a one-based sheet.
    const struct
    {
        const char* name;
        QString templ;
        WorkbookSheet sheet;
    } cases[] = {
        {"template missing", dir.filePath(QStringLiteral("none.xlsx")), WorkbookSheet()},
        {"template not a workbook", notAWorkbook, WorkbookSheet()},
        {"no sheet of that name", templ, WorkbookSheet(QStringLiteral("临时"))},
        {"cell outside a sheet", templ, [] { WorkbookSheet s; s.setText(1, 0, QStringLiteral("x")); return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, "earlier export");
        QString error;
        EXPECT_FALSE(fillTemplateWorkbook(c.templ, path, {c.sheet}, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), QByteArray("earlier export"));
        // Three files: the template, the non-workbook and the earlier export; one more would be a
        // leftover temporary file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}

// An export's name can be foreseen (a patient's id and the sheet's name in
// the documents folder): a link planted there is refused and what it points
// at stays as it was; the file is its owner's alone, whatever the umask and
// the mode of an earlier export it replaces.
TEST(WorkbookTest, ExportRefusesALinkAtItsNameAndIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString templ = makeOrderSheetTemplate(QDir(dir.path()));
    const QString path = dir.filePath(QStringLiteral("P0001长期医嘱单.xlsx"));
    const QString target = dir.filePath(QStringLiteral("病历.txt"));
    WorkbookSheet sheet;
    sheet.setText(1, 1, QStringLiteral("人民医院"));
    // With umask 022 a plainly created file gets 0644; the export must still come out 0600.
    const mode_t umaskBefore = ::umask(022);
    // Both writers go through the same three cases: nothing at the name, an earlier 0644 export,
    // and a link.
    const std::pair<const char*, std::function<bool(QString*)>> writers[] = {
        {"template", [&](QString* error) { return fillTemplateWorkbook(templ, path, {sheet}, error); }},
        {"new", [&](QString* error) { return writeNewWorkbook(path, {sheet}, error); }},
    };
    enum class There { Nothing, EarlierExport, Link };
    for (const auto& [writer, write] : writers) {
        for (const There there : {There::Nothing, There::EarlierExport, There::Link}) {
            // The case shows in the trace as 0, 1 or 2, in the order of There.
            SCOPED_TRACE(std::string(writer) + " over " + std::to_string(int(there)));
            // Cleared first so each case starts from nothing; QFile::link does not replace an
            // existing file.
            QFile::remove(path);
            // Rewritten each case and checked after every write, so a write through the link would
            // show.
            writeFile(target, "the link's target");
            if (there == There::EarlierExport) {
                writeFile(path, "earlier export");
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            }
            if (there == There::Link) {
                ASSERT_TRUE(QFile::link(target, path));
            }
            QString error;
            const bool written = write(&error);
            EXPECT_EQ(fileBytes(target), QByteArray("the link's target"));
            if (there == There::Link) {
                EXPECT_FALSE(written);
                EXPECT_TRUE(error.contains(path)) << error.toStdString();
                // The link itself stays in place.
                EXPECT_TRUE(QFileInfo(path).isSymLink());
            } else {
                ASSERT_TRUE(written) << error.toStdString();
                EXPECT_TRUE(WorkbookOnDisk(path).isOpen());
                struct stat st {};
                // lstat reports the file at the name itself, not what a link there would point to.
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
                // 07777 keeps the permission, set-id and sticky bits; all but owner read and write
                // must be clear.
                EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
            }
            // No temporary file stays beside the export.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
        }
    }
    ::umask(umaskBefore);
}

// What an export writes from the store: order texts that hold control
// characters a scanner or a pasted text left (ESC, BEL, BS), and money. Both
// writers give a workbook that a strict parser reads, each text without the
// characters a workbook cannot hold (tab and line breaks kept), and money as
// its decimal, not as the binary double nearest to it.
TEST(WorkbookTest, ControlCharactersAreDroppedAndMoneyIsWrittenAsItsDecimal)
{
    QTemporaryDir dir;
    const QString templ = makeOrderSheetTemplate(QDir(dir.path()));
    WorkbookSheet sheet;
    // ESC, BEL and BS are dropped; the space and the rest of the text stay.
    sheet.setText(7, 3, QStringLiteral("青霉素\x1b皮试\a阴性\b 0.9%氯化钠"));
    sheet.setText(7, 4, QStringLiteral("第一行\n第二行\t备注"));
    // U+FFFE, a lone high surrogate U+D800 and U+001F are each dropped, leaving 80万U.
    sheet.setText(7, 5, QString(QChar(0xFFFE)) + QStringLiteral("80万U") + QChar(0xD800) + QChar(0x1f));
    // ESC alone leaves nothing to write.
    sheet.setText(7, 6, QString(QChar(0x1b)));
    // A character beyond the basic plane, held as a surrogate pair, is kept; the vertical tab
    // after it is dropped.
    sheet.setText(7, 7, QStringLiteral("𠀀") + QChar(0x0b));
    // setDecimal writes the Currency's decimal text: 668.94 stays 668.94, and the value two lines
    // down keeps 18 significant digits, more than a double holds.
    sheet.setDecimal(8, 1, Currency::fromString(QStringLiteral("668.94")));
    sheet.setDecimal(8, 2, Currency::fromString(QStringLiteral("-12345678901234.5678")));
    sheet.setDecimal(8, 3, Currency::fromString(QStringLiteral("3")));
    // Doubles are written as the shortest text that reads back as the same double: 668.94 gives
    // 668.94, while 0.1 + 0.2 is not 0.3 and gives 0.30000000000000004.
    sheet.setNumber(8, 4, 668.94);
    sheet.setNumber(8, 5, 0.1 + 0.2);

    const Cells expected{
        {QStringLiteral("C7"), textCell("青霉素皮试阴性 0.9%氯化钠")},
        {QStringLiteral("D7"), textCell("第一行\n第二行\t备注")},
        {QStringLiteral("E7"), textCell("80万U")},
        {QStringLiteral("G7"), textCell("𠀀")},
        {QStringLiteral("A8"), numberCell("668.94")},
        {QStringLiteral("B8"), numberCell("-12345678901234.5678")},
        {QStringLiteral("C8"), numberCell("3")},
        {QStringLiteral("D8"), numberCell("668.94")},
        // The shortest text that reads back as the same double.
        {QStringLiteral("E8"), numberCell("0.30000000000000004")},
    };
    const std::pair<const char*, std::function<bool(const QString&, QString*)>> writers[] = {
        {"new", [&](const QString& path, QString* error) { return writeNewWorkbook(path, {sheet}, error); }},
        {"template", [&](const QString& path, QString* error) { return fillTemplateWorkbook(templ, path, {sheet}, error); }},
    };
    for (const auto& [writer, write] : writers) {
        SCOPED_TRACE(writer);
        const QString path = dir.filePath(QString::fromUtf8(writer) + QStringLiteral(".xlsx"));
        QString error;
        ASSERT_TRUE(write(path, &error)) << error.toStdString();
        WorkbookOnDisk book(path);
        ASSERT_TRUE(book.isOpen());
        // xmlFault names any part the strict parser rejects; an empty text means none.
        EXPECT_EQ(book.xmlFault().toStdString(), "");
        Cells cells = book.cells("xl/worksheets/sheet1.xml");
        for (const auto& [ref, cell] : expected) {
            SCOPED_TRACE(ref.toStdString());
            // ASSERT stops this writer's checks at the first missing cell, before cells[ref] would
            // add an empty one.
            ASSERT_TRUE(cells.count(ref));
            EXPECT_EQ(cells[ref].kind, cell.kind);
            EXPECT_EQ(cells[ref].value.toStdString(), cell.value.toStdString());
        }
        // A text of nothing a workbook may hold leaves its cell blank.
        EXPECT_TRUE(cells[QStringLiteral("F7")].value.isEmpty());
    }
}

TEST(WorkbookTest, ColumnNames)
{
    // Names run in bijective base 26: 27 is 26 + 1, AA; 703 is 26² + 26 + 1, AAA; 16384, the last
    // column, is 24·26² + 6·26 + 4, XFD.
    const std::pair<int, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [col, name] : cases)
        EXPECT_EQ(workbookColumnName(col), QLatin1String(name)) << col;
}

} // namespace

namespace BuildPaths {
// Path of the module file whose bytes the fixture's tests copy into the program folder.
extern const char workbookModule[];
}

namespace {

// The program folder of a ward PC may be one every user writes (1777): the
// writer module and the hospital's templates there are used only as files of
// ours or root's that nobody else may change, never through a link, and the
// refusal names the file and why.
class ProgramFolderFiles : public ::testing::Test
{
protected:
    // Skipped unless a second user can be acted as; the folder is made world-writable with the
    // sticky bit and set as the program folder for the functions under test.
    void SetUp() override
    {
        if (!SecondUser::available())
            GTEST_SKIP() << "acting as a second user needs root";
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        setProgramFolderForTests(dir.path());
        ASSERT_TRUE(QDir().mkdir(elsewhere()));
    }
    // Resets the program folder and clears the hook, so later tests see neither.
    void TearDown() override
    {
        setProgramFolderForTests(QString());
        setOwnFileCheckedHookForTests({});
    }
    // Subfolder for files that must lie outside the program folder itself: link targets, our own
    // template and exports.
    QString elsewhere() const { return dir.filePath(QStringLiteral("elsewhere")); }

    // Puts what the case says at path: his copy of the file, ours that all
    // may write, or a link to ours.
    enum class Planted { His, OursAllMayWrite, Link };
    // Whatever stood at path is removed first, since each case plants over the one before and
    // QFile::link will not replace a file.
    void plant(Planted how, const QString& original, const QString& path)
    {
        const QByteArray bytes = fileBytes(original);
        const QByteArray native = QFile::encodeName(path);
        QFile::remove(path);
        switch (how) {
        case Planted::His:
            // Owned by the second user with mode 0755, so the only fault is its owner.
            ASSERT_TRUE(SecondUser::writeFile(native, bytes, 0755));
            break;
        case Planted::OursAllMayWrite:
            writeFile(path, bytes);
            // 0777 makes our own file writable by every user.
            ASSERT_EQ(::chmod(native.constData(), 0777), 0);
            break;
        case Planted::Link: {
            // The link points at our own 0755 copy in elsewhere, so only the link itself is at
            // fault.
            const QString ours = elsewhere() + u'/' + QFileInfo(path).fileName();
            writeFile(ours, bytes);
            ASSERT_EQ(::chmod(QFile::encodeName(ours).constData(), 0755), 0);
            ASSERT_TRUE(QFile::link(ours, path));
            break;
        }
        }
    }

    QTemporaryDir dir;
};

// how is cast to Planted, so 0, 1 and 2 follow its order His, OursAllMayWrite, Link; each
// refusal's error must contain the reason text given.
const struct {
    const char* name;
    int how;
    const char* reason;
} kRefusedFiles[] = {
    {"his", 0, "属于其他用户"},
    {"ours, that all may write", 1, "其他用户可写"},
    {"a link to ours", 2, "符号链接"},
};

TEST_F(ProgramFolderFiles, WriterModuleOthersMayChangeIsNotLoaded)
{
    const QString module = dir.filePath(QStringLiteral("libnv_workbook.so"));
    for (const auto& c : kRefusedFiles) {
        SCOPED_TRACE(c.name);
        plant(Planted(c.how), QString::fromUtf8(BuildPaths::workbookModule), module);
        QString error;
        // Each refusal must fail the load with an error naming the module path and the case's
        // reason.
        EXPECT_FALSE(workbookModuleLoadsForTests(&error));
        EXPECT_TRUE(error.contains(module)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
}

// What is loaded is the file judged, not whatever stands at its name by the
// time the loader would open it.
TEST_F(ProgramFolderFiles, WriterModuleLoadedIsTheFileJudged)
{
    const QString module = dir.filePath(QStringLiteral("libnv_workbook.so"));
    // Our own 0755 copy of the real module, which passes the check.
    writeFile(module, fileBytes(QString::fromUtf8(BuildPaths::workbookModule)));
    ASSERT_EQ(::chmod(QFile::encodeName(module).constData(), 0755), 0);
    const QString swapped = elsewhere() + QStringLiteral("/not a module");
    writeFile(swapped, "no library at all");
    ASSERT_EQ(::chmod(QFile::encodeName(swapped).constData(), 0755), 0);
    int swaps = 0;
    // The hook runs once a file has passed the check; on the first call for the module it renames
    // a non-library over the module's name, so the load can only succeed if it uses the file
    // already checked rather than opening the name again.
    setOwnFileCheckedHookForTests([&](const QString& name) {
        if (name == module && ++swaps == 1)
            ASSERT_EQ(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(module).constData()), 0);
    });
    QString error;
    EXPECT_TRUE(workbookModuleLoadsForTests(&error)) << error.toStdString();
    // The swap happened exactly once, so the successful load came after it.
    EXPECT_EQ(swaps, 1);
}

TEST_F(ProgramFolderFiles, TemplateOthersMayChangeIsNotFilled)
{
    // Our template, made outside the shared folder; plant copies its bytes in for each case.
    const QString ours = makeOrderSheetTemplate(QDir(elsewhere()));
    const QString templ = dir.filePath(QStringLiteral("长期医嘱单.xlsx"));
    const QString path = elsewhere() + QStringLiteral("/export.xlsx");
    WorkbookSheet sheet;
    sheet.setText(2, 1, QStringLiteral("张三"));
    for (const auto& c : kRefusedFiles) {
        SCOPED_TRACE(c.name);
        plant(Planted(c.how), ours, templ);
        QString error;
        EXPECT_FALSE(fillTemplateWorkbook(templ, path, {sheet}, &error));
        EXPECT_TRUE(error.contains(templ)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        // A refused template writes no export at all.
        EXPECT_FALSE(QFile::exists(path));
    }
    // Ours, that only we may change, is filled.
    QFile::remove(templ);
    // QFile::copy does not overwrite, hence the remove above; 0644 leaves the copy writable by us
    // alone.
    ASSERT_TRUE(QFile::copy(ours, templ));
    ASSERT_EQ(::chmod(QFile::encodeName(templ).constData(), 0644), 0);
    QString error;
    EXPECT_TRUE(fillTemplateWorkbook(templ, path, {sheet}, &error)) << error.toStdString();
}

} // namespace
