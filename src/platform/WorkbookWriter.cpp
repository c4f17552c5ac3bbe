#include "platform/WorkbookWriter.h"

#include "platform/AtomicSave.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// ---- what a cell holds ----

// XML 1.0, which every part of a workbook is, allows no control character
// but tab, line feed and carriage return, neither U+FFFE nor U+FFFF, and no
// half of a surrogate pair: a workbook holding one fails to open. They are
// dropped: none has a glyph on the screen or on paper, so the text reads as
// the nurse saw it.
QString workbookText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
        } else if ((u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r') && !c.isSurrogate() && u != 0xFFFE
                   && u != 0xFFFF) {
            kept += c;
        }
    }
    return kept;
}

bool isNumber(const WorkbookValue& value) { return !std::holds_alternative<QString>(value); }

// A number as the cell's value text: money as its own decimal text, a
// double as the shortest text that reads back as the same double (the
// spreadsheet would otherwise show 668.94 as 668.9400000000001).
std::string numberText(const WorkbookValue& value)
{
    if (const WorkbookDecimal* decimal = std::get_if<WorkbookDecimal>(&value))
        return decimal->text.toStdString();
    return QString::number(std::get<double>(value), 'g', QLocale::FloatingPointShortest).toStdString();
}

QString cellName(int row, int col)
{
    return QStringLiteral("第%1行第%2列").arg(row).arg(col);
}

// Why the sheets cannot be written: a cell outside a sheet, a number that
// is none. Empty when they can.
QString cellsFault(const std::vector<WorkbookSheet>& sheets)
{
    for (const WorkbookSheet& sheet : sheets)
        for (const auto& [at, value] : sheet.cells()) {
            const auto [row, col] = at;
            if (row < 1 || col < 1 || row > int(LXW_ROW_MAX) || col > int(LXW_COL_MAX))
                return QStringLiteral("%1在工作表之外").arg(cellName(row, col));
            const double* number = std::get_if<double>(&value);
            const WorkbookDecimal* decimal = std::get_if<WorkbookDecimal>(&value);
            bool isDecimal = true;
            if (decimal)
                decimal->text.toDouble(&isDecimal);
            if ((number && !std::isfinite(*number)) || !isDecimal)
                return QStringLiteral("%1不是有效的数字").arg(cellName(row, col));
        }
    return QString();
}

// ---- new workbooks ----

// What libxlsxwriter's errors mean for the nurse.
QString xlsxError(lxw_error e, int row, int col)
{
    switch (e) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("%1的文字超过表格程序能存的 32767 个字符").arg(cellName(row, col));
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE: return QStringLiteral("不能建立工作簿的临时文件");
    default: return QStringLiteral("表格程序库不能写出工作簿(错误号 %1)").arg(int(e));
    }
}

// libxlsxwriter writes only to a named file, so the workbook is made in a
// folder of its own and then copied whole to the target. The names the
// sheets were given go to names ("Sheet1" … for the unnamed).
bool buildWorkbook(const QString& file, const std::vector<WorkbookSheet>& sheets, QStringList& names,
                   QString* error)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    if (!book)
        return fail(error, QStringLiteral("不能建立工作簿"));
    lxw_format* textFormat = workbook_add_format(book);
    // The built-in text format (number format 49, "@"), which every
    // spreadsheet knows without a format table of the workbook's own.
    format_set_num_format_index(textFormat, 49);

    QString why;
    for (const WorkbookSheet& sheet : sheets) {
        const QByteArray name = sheet.name().toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            why = QStringLiteral("工作表名“%1”不能用：最多 31 个字符，不含 [ ] : * ? / \\，各表不同名")
                      .arg(sheet.name());
            break;
        }
        names << QString::fromUtf8(ws->name);
        // A cell keeps the text format of its column only when it carries the
        // format itself.
        const auto formatOf = [&](int col) -> lxw_format* {
            for (const WorkbookSheet::Columns& c : sheet.columns())
                if (c.asText && col >= c.first && col <= c.last)
                    return textFormat;
            return nullptr;
        };
        for (const WorkbookSheet::Columns& c : sheet.columns()) {
            const lxw_error e = worksheet_set_column(ws, lxw_col_t(c.first - 1), lxw_col_t(c.last - 1),
                                                     c.width < 0 ? LXW_DEF_COL_WIDTH : c.width,
                                                     c.asText ? textFormat : nullptr);
            if (c.first < 1 || c.last < c.first || e != LXW_NO_ERROR) {
                why = QStringLiteral("第%1列到第%2列的列宽设置不能用").arg(c.first).arg(c.last);
                break;
            }
        }
        for (const auto& [at, value] : sheet.cells()) {
            const auto [row, col] = at;
            lxw_error e = LXW_NO_ERROR;
            if (const QString* text = std::get_if<QString>(&value)) {
                if (const QString kept = workbookText(*text); !kept.isEmpty())
                    e = worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), kept.toUtf8().constData(),
                                               formatOf(col));
            } else {
                // The value's text is put right afterwards (writeNew): the
                // library writes every double with 16 significant digits.
                const WorkbookDecimal* decimal = std::get_if<WorkbookDecimal>(&value);
                e = worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(col - 1),
                                           decimal ? decimal->text.toDouble() : std::get<double>(value),
                                           formatOf(col));
            }
            if (e != LXW_NO_ERROR) {
                why = xlsxError(e, row, col);
                break;
            }
        }
        if (!why.isEmpty())
            break;
    }
    // Closing also frees the workbook, so it is closed on every path.
    const lxw_error closed = workbook_close(book);
    if (!why.isEmpty())
        return fail(error, why);
    if (closed != LXW_NO_ERROR)
        return fail(error, xlsxError(closed, 0, 0));
    return true;
}

// ---- template workbooks ----

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::optional<QByteArray> readEntry(zip_t* archive, const std::string& name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), st.size);
    zip_fclose(file);
    if (read != zip_int64_t(st.size))
        return std::nullopt;
    return bytes;
}

// Whitespace-only texts (a template cell holding a blank) and the XML
// declaration survive the round trip.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi;

bool parseXml(pugi::xml_document& doc, const QByteArray& bytes)
{
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseFlags, pugi::encoding_utf8);
}

std::string saveXml(const pugi::xml_document& doc)
{
    struct Writer : pugi::xml_writer
    {
        std::string out;
        void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

// Parts may write their elements with a namespace prefix ("x:row").
std::string prefixOf(const pugi::xml_node& root)
{
    const std::string name = root.name();
    const auto colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

std::string localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The part name of the workbook's sheet of that name (the first sheet for an
// empty name), from the workbook and its relationships.
std::optional<std::string> sheetPart(zip_t* archive, const QString& name)
{
    const auto book = readEntry(archive, "xl/workbook.xml");
    const auto rels = readEntry(archive, "xl/_rels/workbook.xml.rels");
    pugi::xml_document bookDoc;
    pugi::xml_document relsDoc;
    if (!book || !rels || !parseXml(bookDoc, *book) || !parseXml(relsDoc, *rels))
        return std::nullopt;
    std::string id;
    for (pugi::xml_node sheets : bookDoc.document_element().children()) {
        if (localName(sheets.name()) != "sheets")
            continue;
        for (pugi::xml_node sheet : sheets.children()) {
            if (localName(sheet.name()) != "sheet")
                continue;
            if (!name.isEmpty() && QString::fromUtf8(sheet.attribute("name").value()) != name)
                continue;
            for (pugi::xml_attribute a : sheet.attributes())
                if (localName(a.name()) == "id" && std::strchr(a.name(), ':'))
                    id = a.value();
            break;
        }
    }
    if (id.empty())
        return std::nullopt;
    for (pugi::xml_node rel : relsDoc.document_element().children()) {
        if (id != rel.attribute("Id").value())
            continue;
        const std::string target = rel.attribute("Target").value();
        return target.starts_with('/') ? target.substr(1) : "xl/" + target;
    }
    return std::nullopt;
}

// "B7" → row 7, column 2; 0 for what is not there.
std::pair<int, int> parseCellRef(const char* ref)
{
    int col = 0;
    int row = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref)
        col = col * 26 + (*ref - 'A' + 1);
    for (; *ref >= '0' && *ref <= '9'; ++ref)
        row = row * 10 + (*ref - '0');
    return {row, col};
}

// The child element of parent with number `wanted` (rows by "r", cells by
// their reference's column), made in its place when there is none. Numbers
// left out count on from the element before, as the file format allows.
pugi::xml_node childAt(pugi::xml_node parent, const std::string& element, int wanted,
                       int (*numberOf)(const pugi::xml_node&), bool& added)
{
    added = false;
    int number = 0;
    for (pugi::xml_node child : parent.children(element.c_str())) {
        const int given = numberOf(child);
        number = given > 0 ? given : number + 1;
        if (number == wanted)
            return child;
        if (number > wanted) {
            added = true;
            return parent.insert_child_before(element.c_str(), child);
        }
    }
    added = true;
    return parent.append_child(element.c_str());
}

int rowNumber(const pugi::xml_node& row) { return row.attribute("r").as_int(); }
int cellColumn(const pugi::xml_node& cell) { return parseCellRef(cell.attribute("r").value()).second; }

// Writes the value over the cell's, keeping its style. True when a formula
// was dropped with the old value.
bool writeCell(pugi::xml_node cell, const std::string& prefix, const WorkbookValue& value)
{
    bool hadFormula = false;
    while (pugi::xml_node child = cell.first_child()) {
        hadFormula = hadFormula || localName(child.name()) == "f";
        cell.remove_child(child);
    }
    cell.remove_attribute("t");
    if (const QString* given = std::get_if<QString>(&value)) {
        const QString text = workbookText(*given);
        if (text.isEmpty())
            return hadFormula;
        // An inline string leaves the shared string table as the template has it.
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
        if (text.trimmed() != text)
            t.append_attribute("xml:space") = "preserve";
        t.text().set(text.toUtf8().constData());
    } else {
        cell.append_child((prefix + "v").c_str()).text().set(numberText(value).c_str());
    }
    return hadFormula;
}

// The style of a cell the template does not have, as the spreadsheet gives
// a cell typed there: its row's, when the row is formatted, else its
// column's (the template's formats of the rows the export adds: the text
// format, the face, an order text column that wraps). Empty: none.
std::string addedCellStyle(const pugi::xml_node& root, const std::string& prefix, const pugi::xml_node& row, int col)
{
    if (row.attribute("customFormat").as_bool() && row.attribute("s"))
        return row.attribute("s").value();
    // The range keeps the name it is given, which must outlive the loop.
    const std::string cols = prefix + "cols";
    const std::string colElement = prefix + "col";
    for (pugi::xml_node c : root.child(cols.c_str()).children(colElement.c_str()))
        if (col >= c.attribute("min").as_int() && col <= c.attribute("max").as_int())
            return c.attribute("style").value();
    return std::string();
}

// True when a written cell lost a formula.
bool fillSheet(pugi::xml_document& doc, const WorkbookSheet& sheet)
{
    pugi::xml_node root = doc.document_element();
    const std::string prefix = prefixOf(root);
    pugi::xml_node data = root.child((prefix + "sheetData").c_str());
    bool formulaDropped = false;
    for (const auto& [at, value] : sheet.cells()) {
        const auto [r, c] = at;
        bool added = false;
        pugi::xml_node row = childAt(data, prefix + "row", r, rowNumber, added);
        if (added)
            row.append_attribute("r") = r;
        pugi::xml_node cell = childAt(row, prefix + "c", c, cellColumn, added);
        if (added) {
            cell.append_attribute("r") = (workbookColumnName(c) + QString::number(r)).toLatin1().constData();
            if (const std::string style = addedCellStyle(root, prefix, row, c); !style.empty() && style != "0")
                cell.append_attribute("s") = style.c_str();
            // The row's span of columns is only a reading hint; a stale one
            // is worse than none.
            row.remove_attribute("spans");
        }
        formulaDropped = writeCell(cell, prefix, value) || formulaDropped;
    }
    return formulaDropped;
}

// A sheet whose formula cells were written over no longer matches the
// workbook's calculation chain; the spreadsheet rebuilds one that is missing.
void dropCalcChain(zip_t* archive, std::vector<QByteArray>& keep)
{
    const zip_int64_t chain = zip_name_locate(archive, "xl/calcChain.xml", 0);
    if (chain < 0)
        return;
    zip_delete(archive, zip_uint64_t(chain));
    const auto dropFrom = [&](const char* part, const char* attribute, const char* value) {
        const auto bytes = readEntry(archive, part);
        pugi::xml_document doc;
        if (!bytes || !parseXml(doc, *bytes))
            return;
        pugi::xml_node root = doc.document_element();
        for (pugi::xml_node n = root.first_child(); n;) {
            pugi::xml_node next = n.next_sibling();
            if (std::string(n.attribute(attribute).value()).ends_with(value))
                root.remove_child(n);
            n = next;
        }
        keep.push_back(QByteArray::fromStdString(saveXml(doc)));
        zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (source && zip_file_replace(archive, zip_uint64_t(zip_name_locate(archive, part, 0)), source, 0) != 0)
            zip_source_free(source);
    };
    dropFrom("[Content_Types].xml", "PartName", "/calcChain.xml");
    dropFrom("xl/_rels/workbook.xml.rels", "Target", "calcChain.xml");
}

// The template with the sheets filled, as the bytes of a new archive.
std::optional<QByteArray> filledTemplate(const QByteArray& original, const std::vector<WorkbookSheet>& sheets,
                                         QString* error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(original.constData(), zip_uint64_t(original.size()), 0, &ze);
    if (!buffer) {
        fail(error, QStringLiteral("内存不足"));
        zip_error_fini(&ze);
        return std::nullopt;
    }
    struct SourceFree
    {
        void operator()(zip_source_t* s) const { zip_source_free(s); }
    };
    std::unique_ptr<zip_source_t, SourceFree> bufferOwner(buffer);
    ZipHandle archive(zip_open_from_source(buffer, 0, &ze));
    if (!archive) {
        fail(error, QStringLiteral("模板不是工作簿文件"));
        zip_error_fini(&ze);
        return std::nullopt;
    }
    zip_error_fini(&ze);
    // The archive now holds the buffer and lets it go when it closes, but
    // the buffer must outlive it: closing the archive writes the new one
    // into it. An archive that failed to open took no hold of it.
    zip_source_keep(buffer);

    // The new parts' bytes must live until the archive is closed.
    std::vector<QByteArray> keep;
    keep.reserve(sheets.size() + 2);
    bool formulaDropped = false;
    for (const WorkbookSheet& sheet : sheets) {
        const std::optional<std::string> part = sheetPart(archive.get(), sheet.name());
        const std::optional<QByteArray> bytes = part ? readEntry(archive.get(), *part) : std::nullopt;
        pugi::xml_document doc;
        if (!bytes || !parseXml(doc, *bytes)) {
            fail(error, sheet.name().isEmpty() ? QStringLiteral("模板没有可读的工作表")
                                               : QStringLiteral("模板没有工作表“%1”").arg(sheet.name()));
            return std::nullopt;
        }
        formulaDropped = fillSheet(doc, sheet) || formulaDropped;
        keep.push_back(QByteArray::fromStdString(saveXml(doc)));
        zip_source_t* source =
            zip_source_buffer(archive.get(), keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_name_locate(archive.get(), part->c_str(), 0);
        if (!source || zip_file_replace(archive.get(), zip_uint64_t(index), source, 0) != 0) {
            if (source)
                zip_source_free(source);
            fail(error, QStringLiteral("不能在模板中写入工作表"));
            return std::nullopt;
        }
    }
    if (formulaDropped)
        dropCalcChain(archive.get(), keep);

    if (zip_close(archive.get()) != 0) {
        fail(error, QStringLiteral("不能生成填好的工作簿"));
        return std::nullopt;
    }
    archive.release();  // closed, and freed by the close

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(buffer) != 0 || zip_source_stat(buffer, &st) != 0) {
        fail(error, QStringLiteral("不能读取填好的工作簿"));
        return std::nullopt;
    }
    QByteArray filled(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer, filled.data(), st.size);
    zip_source_close(buffer);
    if (read != zip_int64_t(st.size)) {
        fail(error, QStringLiteral("不能读取填好的工作簿"));
        return std::nullopt;
    }
    return filled;
}

bool saveBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    return savePrivately(
        path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); }, error);
}

std::optional<QByteArray> readWhole(const QString& path, const QString& what, QString* error)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("不能读取%1 %2：%3").arg(what, path, systemErrorText(errno)));
        return std::nullopt;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("不能读取%1 %2").arg(what, path));
        return std::nullopt;
    }
    return bytes;
}

bool writeNew(const QString& path, const std::vector<WorkbookSheet>& sheets, QString* error)
{
    if (const QString fault = cellsFault(sheets); !fault.isEmpty())
        return fail(error, fault);
    QTemporaryDir work;
    if (!work.isValid())
        return fail(error, QStringLiteral("不能建立临时文件夹"));
    const QString made = work.filePath(QStringLiteral("book.xlsx"));
    QStringList names;
    if (!buildWorkbook(made, sheets, names, error))
        return false;
    std::optional<QByteArray> bytes = readWhole(made, QStringLiteral("工作簿"), error);
    if (!bytes)
        return false;
    // The numbers' own texts over those the library wrote, as a template's
    // numbers are written.
    std::vector<WorkbookSheet> numbers;
    for (size_t i = 0; i < sheets.size(); ++i) {
        WorkbookSheet& own = numbers.emplace_back(names.at(qsizetype(i)));
        for (const auto& [at, value] : sheets[i].cells())
            if (isNumber(value))
                own.setValue(at.first, at.second, value);
    }
    if (std::any_of(numbers.cbegin(), numbers.cend(), [](const WorkbookSheet& s) { return !s.cells().empty(); })) {
        bytes = filledTemplate(*bytes, numbers, error);
        if (!bytes)
            return false;
    }
    return saveBytes(path, *bytes, error);
}

bool fillTemplate(const QString& templatePath, const QString& path, const std::vector<WorkbookSheet>& sheets,
                  QString* error)
{
    const std::optional<QByteArray> original = readWhole(templatePath, QStringLiteral("模板"), error);
    if (!original)
        return false;
    if (const QString fault = cellsFault(sheets); !fault.isEmpty())
        return fail(error, fault);
    const std::optional<QByteArray> filled = filledTemplate(*original, sheets, error);
    if (!filled)
        return false;
    return saveBytes(path, *filled, error);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const WorkbookWriter* nvWorkbookWriter()
{
    static const WorkbookWriter writer{writeNew, fillTemplate};
    return &writer;
}
