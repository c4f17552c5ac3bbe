/*
 * Records print output as per-page lists of drawing operations (PrintOp) in twips, then replays
 * those lists on a printer, a PDF file or the on-screen preview. Impl holds the document state
 * that every call shares: the pages, the text cursor, the fonts, margins and paper, a pending
 * table and the overlay page. Text, lines, tables and grid pictures append operations to the last
 * page, or to the overlay page, breaking to a new page when the flow reaches the bottom margin.
 * The running header and the page border are added to a page only when it is finished (by a page
 * break or by EndDoc), so they use the settings in force at that moment. renderPage paints one
 * page's operations at a given scale; print, paint, exportPdf and paintEvent all draw through it.
 */
#include "platform/PrintSurface.h"

#include "platform/AtomicSave.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridOps.h"
#include "platform/Fonts.h"
#include "platform/OleColor.h"
#include "platform/ShownText.h"
#include "platform/Twips.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Page coordinates are twips, 1440 to the inch and 20 to the point: a 10 pt font is 200 twips
// high.
constexpr double twipsPerInch = 1440.0;
// Space between a cell's rules and its text.
constexpr int cellPadX = 60;
constexpr int cellPadY = 30;
// The running header starts half an inch below the paper's top edge.
constexpr int headerTop = 720;

// A paper form's size in twips, portrait way round: the orientation swaps the two in
// Impl::pageWidth and Impl::pageHeight.
struct PaperDims {
    int width;
    int height;
};

// Millimetres to whole twips, rounded: 210 mm is 210 × 1440 / 25.4 = 11905.5, so 11906; 297 mm
// gives 16838.
int mmToTwips(double mm) { return int(std::lround(mm * twipsPerInch / 25.4)); }

// The known paper forms by paper code. Built-in entries can be replaced and new ones added by
// registerPaperForm; every access takes paperFormsMutex first.
std::map<int, PaperDims>& paperForms()
{
    // Letter is 8.5 × 11 inches, 12240 × 15840 twips; the others are converted from their
    // millimetre sizes.
    static std::map<int, PaperDims> forms{
        {pprLetter, {12240, 15840}},
        {pprA3, {mmToTwips(297), mmToTwips(420)}},
        {pprA4, {mmToTwips(210), mmToTwips(297)}},
        {pprA5, {mmToTwips(148), mmToTwips(210)}},
        {pprB5, {mmToTwips(182), mmToTwips(257)}},
    };
    return forms;
}

// Guards paperForms() between registerPaperForm and paperFormSize.
std::mutex& paperFormsMutex()
{
    static std::mutex m;
    return m;
}

// Returns a copy taken under the lock, so the caller never holds a reference into a map that a
// later registration can change. nullopt for an unregistered code, in which case setPaperSize
// keeps the current width and height.
std::optional<PaperDims> paperFormSize(int paper)
{
    std::lock_guard lock(paperFormsMutex());
    auto it = paperForms().find(paper);
    if (it == paperForms().end())
        return std::nullopt;
    return it->second;
}

// The installed face a font name stands for: Windows names go through the
// substitutions; a face that is installed under its own name stays.
QString installedFamily(const QString& name)
{
    // Each name's result is kept for the life of the process, so the font database's family list
    // is scanned only once per name.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    // Latin Windows faces go to the Chinese face too, so mixed texts keep one look.
    static const QStringList windowsNames{QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                          QStringLiteral("Courier New"), QStringLiteral("MS Sans Serif")};
    // The substitute is the default; a name installed under itself replaces it, except for the
    // four Windows names, which always take the substitute.
    QString family = substituteFontFamily(name);
    if (!windowsNames.contains(name, Qt::CaseInsensitive) && QFontDatabase::families().contains(name))
        family = name;
    cache.insert(name, family);
    return family;
}

// Fonts are measured and drawn at one pixel per twip, so measures read
// straight in page units on every device.
QFont qfontFor(const PrintFont& f)
{
    // The pixel size is points × 20, i.e. twips: 10.5 pt gives 210 pixels, never below 1. Without
    // hinting, widths scale linearly when the painter scales twips to device pixels, so measures
    // taken here hold on every device.
    QFont font(installedFamily(f.name));
    font.setPixelSize(std::max(1, int(std::lround(f.size * 20))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// A line is one em high, as with the Song and Hei faces the layouts were
// measured with: the callers place rules and columns at fixed positions
// below a known number of lines, and the substitute faces report taller
// boxes (up to 1.26 em) that would push the text onto those rules.
// A document's texts repeat (counts, units, prices, headings), and Qt
// shapes a text anew each time it is measured: a text's width is kept once
// measured.
struct Metrics {
    // Measures in pixels of a font sized in twips, so every width and height here is already in
    // twips.
    QFontMetricsF fm;
    int em;
    mutable QHash<QString, int> widths;
    // em uses the same rounding as qfontFor, so em equals the font's pixel size.
    explicit Metrics(const PrintFont& f) : fm(qfontFor(f)), em(std::max(1, int(std::lround(f.size * 20)))) {}
    // Widths are rounded up so a box made from them never clips its text. The cache is mutable so
    // this const lookup can fill it.
    int width(const QString& text) const
    {
        auto it = widths.constFind(text);
        if (it == widths.constEnd())
            it = widths.insert(text, int(std::ceil(fm.horizontalAdvance(text))));
        return *it;
    }
    // One em rather than fm.height(), for the reason given above the struct.
    int lineHeight() const { return em; }
};

// Lines are laid out one em apart (see Metrics), but Qt places a line by the
// face's own ascent and descent, which the substitute faces make taller than
// an em and which differ from face to face: a heading would reach into the
// line below it. The vertical shift that centres a full-size ideograph in the
// em band the layout gave the line.
// The ideograph's ink is measured once a font (Qt shapes it for every
// measure), the shift then taken for each box.
struct EmBand {
    // All measured in the font's own pixels, i.e. twips for fonts from qfontFor.
    double em = 0;
    double inkMiddle = 0, ascent = 0, descent = 0, height = 0;

    // A font sized in points reports pixelSize() as -1; em is then not positive, and shift()
    // returns 0.
    explicit EmBand(const QFont& font) : em(font.pixelSize())
    {
        if (em <= 0)
            return;
        const QFontMetricsF fm(font);
        // The rectangle's top is negative (above the baseline), so inkMiddle is usually negative,
        // e.g. about -85 for a 200-pixel em.
        const QRectF ink = fm.tightBoundingRect(QStringLiteral("国"));  // relative to the baseline
        inkMiddle = (ink.top() + ink.bottom()) / 2;
        ascent = fm.ascent();
        descent = fm.descent();
        height = fm.height();
    }

    // Where Qt would put the baseline for these flags, minus where it has to be for the ink middle
    // to sit on the em band's middle. Example with top alignment: box top 1000, ascent 220, em
    // 200, inkMiddle -85: Qt's baseline 1220, band middle 1100, wanted baseline 1100 + 85 = 1185,
    // shift -35.
    double shift(int flags, const QRectF& box) const
    {
        if (em <= 0)
            return 0;
        double qtBaseline = box.top() + ascent;
        double bandMiddle = box.top() + em / 2;
        if (flags & Qt::AlignVCenter) {
            // Qt centres the face's full height in the box, while the band to centre in is the
            // box's own middle.
            qtBaseline = box.center().y() - height / 2 + ascent;
            bandMiddle = box.center().y();
        } else if (flags & Qt::AlignBottom) {
            qtBaseline = box.bottom() - descent;
            bandMiddle = box.bottom() - em / 2;
        }
        return (bandMiddle - inkMiddle) - qtBaseline;
    }
};

// A table cell's wrapped text, its lines one em apart as the flow's are
// (the substitute faces' own line boxes are taller), each line's ideographs
// centred in its em band and the lines placed in the box by the alignment.
// What does not fit the box is cut at its edge, as a cell's text always was.
// Breaks a cell's text into the lines of a box of that width: the text's
// own line breaks, and a break wherever the next word no longer fits (inside
// a word only when the word alone is wider than the box, which would cut it).
void layOutWrapped(QTextLayout& layout, double width)
{
    // Every kind of line break becomes U+2028, which QTextLayout breaks a line at. "\r\n" is
    // replaced first so it makes one break, not two.
    QString shown = layout.text();
    shown.replace(QLatin1String("\r\n"), QChar(QChar::LineSeparator));
    shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    shown.replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
    layout.setText(shown);
    QTextOption option;
    // Breaks at word boundaries, and inside a word only when the word alone is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Lines are created until the text runs out. Each is left at (0, 0): drawWrapped places them
    // one em apart itself instead of using Qt's line heights.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

void drawWrapped(QPainter& painter, const QRectF& box, Qt::Alignment align, const QString& text,
                 const EmBand& band)
{
    // Laid out on the painter's device so the widths match what is drawn.
    QTextLayout layout(text, painter.font(), painter.device());
    layOutWrapped(layout, box.width());
    const int lines = layout.lineCount();
    // The block is lines × em: three 10 pt lines are 600 twips, whatever the face's own line boxes
    // are.
    const double height = lines * band.em;
    double top = box.top();
    if (align & Qt::AlignVCenter)
        top = box.center().y() - height / 2;
    else if (align & Qt::AlignBottom)
        top = box.bottom() - height;
    // Clipping is set only when the lines overflow the box; save/restore keeps the clip from
    // reaching later operations.
    const bool overflows = height > box.height();
    if (overflows) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        double x = box.left();
        // Each line is aligned on its own by its natural width, so a centred paragraph centres
        // every line.
        if (align & Qt::AlignHCenter)
            x += (box.width() - line.naturalTextWidth()) / 2;
        else if (align & Qt::AlignRight)
            x += box.width() - line.naturalTextWidth();
        // Band middle of line i, then down by the ink's offset. Example: top 1000, second line (i
        // = 1), em 200, inkMiddle -85: 1000 + 200 + 100 + 85 = 1385.
        const double baseline = top + i * band.em + band.em / 2 - band.inkMiddle;
        // QTextLine::draw places the line by its top-left corner, so the layout's own x and ascent
        // are taken back out to land the baseline where computed.
        line.draw(&painter, QPointF(x - line.x(), baseline - line.ascent()));
    }
    if (overflows)
        painter.restore();
}

// Splits at "\r\n", "\n" or "\r". An empty text gives one empty line, so callers still advance a
// line for it.
QStringList splitLines(const QString& text)
{
    // Most texts are one line: no expression run for them.
    if (!text.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return {text};
    // "\r\n" comes first in the alternation so it matches as one break.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

// Page alignment codes 0..8 are vertical × 3 + horizontal: 7 is centred (7 % 3 = 1) and bottom (7
// / 3 = 2). Anything out of range reads as left and top.
int hPart(int code) { return (code >= 0 && code <= 8) ? code % 3 : 0; }
int vPart(int code) { return (code >= 0 && code <= 8) ? code / 3 : 0; }

Qt::Alignment qtAlign(int code)
{
    Qt::Alignment a;
    switch (hPart(code)) {
    case 1: a |= Qt::AlignHCenter; break;
    case 2: a |= Qt::AlignRight; break;
    default: a |= Qt::AlignLeft; break;
    }
    switch (vPart(code)) {
    case 1: a |= Qt::AlignVCenter; break;
    case 2: a |= Qt::AlignBottom; break;
    default: a |= Qt::AlignTop; break;
    }
    return a;
}

// A length with its unit ("0.3in", "2cm", "12pt", "1440"), in twips.
std::optional<int> parseMeasure(QString text)
{
    text = text.trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    double factor = 1;
    // The || chain below stops at the first unit that matches, so only one suffix is ever removed.
    auto cut = [&](const char* unit, double f) {
        if (text.endsWith(QLatin1String(unit))) {
            text.chop(int(qstrlen(unit)));
            factor = f;
            return true;
        }
        return false;
    };
    if (!(cut("in", twipsPerInch) || cut("cm", twipsPerInch / 2.54) || cut("mm", twipsPerInch / 25.4)
          || cut("pt", 20) || cut("tw", 1)))
        factor = 1;
    bool ok = false;
    // Trimmed again so a space before the unit ("2 cm") still parses.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return int(std::lround(value * factor));
}

// Strings may carry a unit; any other value is read as a number of twips. Non-numeric or negative
// values give nullopt, and the setting is then left unchanged.
std::optional<int> measureOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return parseMeasure(value.toString());
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return int(std::lround(v));
}

// A QColor is taken as it is, and a number is read as an OLE colour value. Anything else gives an
// invalid colour, which drawing treats as no fill.
QColor colorOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    return ok ? toQColor(OleColor(v)) : QColor();
}

// A percentage of grey: 0 or less is an invalid colour, meaning no shade; 25 gives 255 − 25 × 255
// / 100 = 255 − 63 = 192; 100 and above give black.
QColor shadeColor(int percent)
{
    if (percent <= 0)
        return QColor();
    const int level = 255 - std::clamp(percent, 0, 100) * 255 / 100;
    return QColor(level, level, level);
}

// One column of a table format, parsed by parseFormat.
struct Column {
    int width = -1;       // twips; -1 sized to the texts
    int hAlign = 0;       // 0 left, 1 centre, 2 right
    int vAlign = 1;       // 0 top, 1 middle, 2 bottom
    bool wrap = false;
};

// Columns are separated by '|', and trailing ';' are dropped. Within an entry, the marker
// characters set alignment and wrapping, and every other character is part of the width. For
// example, "^+1in|>" gives a centred, wrapping 1440-twip column and a right-aligned column sized
// to its texts. An empty format gives no columns, and layoutTable then draws nothing.
std::vector<Column> parseFormat(QString format)
{
    std::vector<Column> cols;
    format = format.trimmed();
    while (format.endsWith(QLatin1Char(';')))
        format.chop(1);
    if (format.isEmpty())
        return cols;
    for (const QString& entry : format.split(QLatin1Char('|'))) {
        Column c;
        QString size;
        for (QChar ch : entry) {
            switch (ch.unicode()) {
            case '<': case '=': c.hAlign = 0; break;
            case '^': c.hAlign = 1; break;
            case '>': c.hAlign = 2; break;
            case '~': c.vAlign = 0; break;
            case '_': c.vAlign = 2; break;
            case '+': c.wrap = true; break;
            default: size += ch; break;
            }
        }
        // A width that does not parse leaves the column sized to its texts.
        if (const auto w = parseMeasure(size))
            c.width = *w;
        cols.push_back(c);
    }
    return cols;
}

QStringList splitRowText(QString row)
{
    return row.split(QLatin1Char('|'));
}

// Per-cell overrides; an unset field falls back to the table's or the column's value.
struct CellSettings {
    std::optional<int> align;
    QColor back;
    std::optional<double> fontSize;
};

// A table gathered between StartTable and EndTable before it is laid out. Row 0 is the header and
// body rows start at 1, even when there is no header.
struct PendingTable {
    std::vector<Column> cols;
    bool hasHeader = false;
    QStringList header;
    TableRows body;
    QColor headerShade;
    QColor bodyShade;
    PrintFont font;
    std::optional<double> fontSize;                 // whole table
    std::map<int, int> rowHeight;                   // row → twips
    std::map<int, int> rowBorder;                   // row → rules
    std::map<std::pair<int, int>, CellSettings> cells;

    // Counts row 0 even for a table without a header, so row numbers in setTableCell stay the same
    // either way.
    int rowCount() const { return 1 + int(body.size()); }   // with the header row
    QString text(int row, int col) const
    {
        const QStringList& cells = row == 0 ? header : body[size_t(row - 1)];
        // A row shorter than the format reads empty in its missing columns.
        return col < cells.size() ? withFormatControlsShown(cells[col]) : QString();
    }
};

// Per-line flow state, reset at each new line and each page.
struct LineState {
    int maxHeight = 0;   // tallest output of the current line
};

} // namespace

QFont printFace(const PrintFont& font)
{
    return qfontFor(font);
}

// Wraps as drawWrapped does, in the column width less both paddings (at least 1). Returns each
// line's text, with the line separators turned back into '\n'.
QStringList tableCellLines(const QString& text, const PrintFont& font, int columnWidth)
{
    QTextLayout layout(withFormatControlsShown(text), qfontFor(font));
    layOutWrapped(layout, std::max(1, columnWidth - 2 * cellPadX));
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength()).replace(QChar(QChar::LineSeparator),
                                                                                QLatin1Char('\n'));
    }
    return lines;
}

// How many em lines fit inside a row: a 460-twip row at 10 pt holds (460 − 60) / 200 = 2.
int tableCellLineRoom(int rowHeight, const PrintFont& font)
{
    // Lines are one em apart (see Metrics).
    return std::max(0, rowHeight - 2 * cellPadY) / std::max(1, int(std::lround(font.size * 20)));
}

// The inverse of tableCellLineRoom: 2 lines at 10 pt need 2 × 200 + 60 = 460 twips. Zero lines
// still count as one.
int tableRowHeightFor(int lines, const PrintFont& font)
{
    return std::max(1, lines) * std::max(1, int(std::lround(font.size * 20))) + 2 * cellPadY;
}

// True for anything other than table text. op.box is the padded cell, so padding is added back to
// get the row height and column width. Wrapped text must fit in line count; unwrapped text must
// fit both in width, line by line, and in line count.
bool cellHoldsItsText(const PrintOp& op)
{
    if (op.kind != PrintOp::Text || op.table < 0)
        return true;
    const int rowHeight = op.box.height() + 2 * cellPadY;
    if (op.wrap)
        return tableCellLines(op.text, op.font, op.box.width() + 2 * cellPadX).size() <= tableCellLineRoom(rowHeight, op.font);
    const Metrics m(op.font);
    const QStringList lines = splitLines(op.text);
    for (const QString& line : lines)
        if (m.width(line) > op.box.width())
            return false;
    return lines.size() <= tableCellLineRoom(rowHeight, op.font);
}

QStringList PrintPage::texts() const
{
    QStringList out;
    for (const PrintOp& op : ops)
        if (op.kind == PrintOp::Text)
            out << op.text;
    return out;
}

// All the state of one surface. Output calls append operations to target(); the layout helpers
// below do the page breaking.
struct PrintSurface::Impl
{
    std::vector<PrintPage> pages;
    bool docOpen = false;
    int tableCount = 0;

    // The text cursor in twips; newDocument and each new page reset it to the margins.
    int curX = 1440;
    int curY = 1440;
    // While set, makeRoom keeps a position the caller chose even when the next output runs past
    // the bottom; any new line clears it.
    bool yExplicit = false;   // set by the caller: honoured unless past the bottom
    int textAlign = taLeftTop;
    LineState line;

    PrintFont font{QStringLiteral("宋体"), 10};
    PrintFont hdrFont{QStringLiteral("宋体"), 10};

    // One inch on every side by default; the setters keep them non-negative.
    int marginLeft = 1440, marginTop = 1440, marginRight = 1440, marginBottom = 1440;
    int paperSize = pprA4;
    int paperWidth = mmToTwips(210);
    int paperHeight = mmToTwips(297);
    int orientation = orPortrait;
    int pageBorder = tbNone;
    bool preview = true;
    int penWidth = 0;
    QString header;
    int tableBorder = tbAll;

    // tableOpen is set between StartTable and EndTable. Outside that pair, AddTable lays its table
    // out at once, and `table` is empty again afterwards.
    std::optional<PendingTable> table;
    bool tableOpen = false;

    // While set, output goes onto an existing page rather than the flow, and no page breaks
    // happen.
    int overlayPage = 0;        // 1-based page written by the overlay; 0 none
    // Set by a StartOverlay with a page out of range: until EndOverlay, addOp drops every
    // operation and ensureDoc opens nothing.
    bool overlayRefused = false;

    int previewPage = 1;
    double zoom = 100;
    int zoomMode = zmWholePage;

    std::unique_ptr<QPrinter> printer;
    // The page line's "%d" becomes the page number, and the two "%s" of the device line become the
    // printer name and then the output file name (PrintDoc).
    QString progressCaption = QStringLiteral("Printing...");
    QString progressCancel = QStringLiteral("Cancel");
    QString progressPage = QStringLiteral("Printing page %d");
    QString progressDevice = QStringLiteral("on the %s on %s");

    // Sends pages from … to to the printer; beforePage may stop the job.
    // Printing to a file writes it as an export is written (savePrivately):
    // the pages hold a patient's orders.
    bool print(QPrinter& printer, int fromPage, int toPage, const PrintSurface& surface,
               const std::function<bool(int)>& beforePage, QString* error = nullptr) const;
    // Paints pages from … to (1 … n, checked) on device at its resolution.
    bool paint(QPagedPaintDevice& device, int resolution, int fromPage, int toPage, const PrintSurface& surface,
               const std::function<bool(int)>& beforePage) const;

    // The faces a document writes in are few: each is made and measured
    // once, with the widths of its texts.
    std::vector<std::pair<PrintFont, std::unique_ptr<Metrics>>> measured;
    // Faces are few, so a linear search is enough. Each Metrics lives behind a unique_ptr so a
    // returned reference stays valid while the vector grows.
    const Metrics& metrics(const PrintFont& f)
    {
        for (const auto& [known, m] : measured)
            if (known == f)
                return *m;
        measured.emplace_back(f, std::make_unique<Metrics>(f));
        return *measured.back().second;
    }

    // Landscape swaps the paper's dimensions.
    int pageWidth() const { return orientation == orLandscape ? paperHeight : paperWidth; }
    int pageHeight() const { return orientation == orLandscape ? paperWidth : paperHeight; }
    int bottom() const { return pageHeight() - marginBottom; }
    int right() const { return pageWidth() - marginRight; }

    bool dropping() const { return overlayRefused; }
    bool inOverlay() const { return overlayPage > 0; }

    // The overlay's page (1-based) when one is open, otherwise the page being filled. Callers go
    // through ensureDoc first, so pages is not empty.
    PrintPage& target()
    {
        if (inOverlay())
            return pages[size_t(overlayPage - 1)];
        return pages.back();
    }

    // Starts over with one empty page of the current paper size, the cursor at the margins, and no
    // table or overlay.
    void newDocument()
    {
        pages.clear();
        pages.push_back(PrintPage{pageWidth(), pageHeight(), {}});
        docOpen = true;
        tableCount = 0;
        curX = marginLeft;
        curY = marginTop;
        yExplicit = false;
        line = {};
        table.reset();
        tableOpen = false;
        overlayPage = 0;
        overlayRefused = false;
        previewPage = 1;
    }

    // Output outside a document opens one, as the drawing code never relies
    // on anything else.
    void ensureDoc()
    {
        // After EndDoc, docOpen is false, so further output opens a new document and discards the
        // old pages.
        if (!docOpen && !inOverlay() && !overlayRefused)
            newDocument();
    }

    // Each operation is marked with whether it was written as an overlay.
    void addOp(PrintOp op)
    {
        if (dropping())
            return;
        op.overlay = inOverlay();
        target().ops.push_back(std::move(op));
    }

    // Header and border are added last, so they are painted above the page's contents, with the
    // settings in force when the page ends.
    void finishPage(PrintPage& page)
    {
        addHeader(page);
        addPageBorder(page);
    }

    // Finishes the last page and starts the next one with the cursor at the top margin; curX is
    // left where it was.
    void startPage()
    {
        finishPage(pages.back());
        pages.push_back(PrintPage{pageWidth(), pageHeight(), {}});
        curY = marginTop;
        yExplicit = false;
        line = {};
    }

    // Begins a new page when the next output of height h cannot start here:
    // always at or past the bottom; when it would run past the bottom only if
    // the position came from the flow (a position the caller set is kept).
    void makeRoom(int h)
    {
        if (inOverlay() || dropping())
            return;
        ensureDoc();
        const int b = bottom();
        // Example on A4 portrait (bottom 16838 − 1440 = 15398): flow at 15300 with 200 to come
        // starts a new page; a position the caller set at 15300 is kept. A flow still at the top
        // margin never breaks, so output taller than the page cannot loop.
        if (curY >= b || (!yExplicit && curY > marginTop && curY + h > b))
            startPage();
    }

    // Up to three '|'-separated parts: left-aligned, centred between the margins, and
    // right-aligned; a fourth part and beyond are ignored. Trailing empty lines of a part are
    // dropped.
    void addHeader(PrintPage& page) const
    {
        if (header.isEmpty())
            return;
        // A fresh Metrics, because this const method cannot fill the shared cache.
        const Metrics m(hdrFont);
        const int lh = m.lineHeight();
        const QStringList parts = withFormatControlsShown(header).split(QLatin1Char('|'));
        int maxLines = 0;
        std::vector<QStringList> partLines;
        for (int i = 0; i < std::min<int>(3, int(parts.size())); ++i) {
            QStringList lines = splitLines(parts[i]);
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            maxLines = std::max<int>(maxLines, int(lines.size()));
            partLines.push_back(lines);
        }
        const int height = maxLines * lh;
        int y0 = headerTop;
        // The block starts 720 twips down unless it would reach into the top margin; it is then
        // raised to end at the margin, never above 0. With a 10 pt header font, 3 lines (600) fit
        // at 720 under a 1440 margin; 4 lines (800) would end at 1520, so they start at 640.
        if (y0 + height > marginTop)
            y0 = std::max(0, marginTop - height);
        const int left = marginLeft;
        const int right = page.width - marginRight;
        for (size_t part = 0; part < partLines.size(); ++part) {
            for (int i = 0; i < partLines[part].size(); ++i) {
                const QString& text = partLines[part][i];
                if (text.isEmpty())
                    continue;
                const int w = m.width(text);
                int x = left;
                // Centred between the margins of this page's own width.
                if (part == 1)
                    x = left + (right - left - w) / 2;
                else if (part == 2)
                    x = right - w;
                PrintOp op;
                op.kind = PrintOp::Text;
                op.box = QRect(x, y0 + i * lh, w, lh);
                op.text = text;
                op.font = hdrFont;
                op.align = taLeftTop;
                op.header = true;
                page.ops.push_back(op);
            }
        }
    }

    void addPageBorder(PrintPage& page) const
    {
        if (pageBorder == tbNone)
            return;
        // Rules are drawn on the margins, not on the paper edge.
        const int l = marginLeft, r = page.width - marginRight;
        const int t = marginTop, b = page.height - marginBottom;
        auto rule = [&](int x1, int y1, int x2, int y2) {
            PrintOp op;
            op.kind = PrintOp::Line;
            op.x1 = x1; op.y1 = y1; op.x2 = x2; op.y2 = y2;
            op.penWidth = penWidth;
            page.ops.push_back(op);
        };
        // These three codes draw all four sides; the others draw only the sides they name.
        const bool box = pageBorder == tbBox || pageBorder == tbAll || pageBorder == tbColTopBottom;
        if (box || pageBorder == tbTop || pageBorder == tbTopBottom)
            rule(l, t, r, t);
        if (box || pageBorder == tbBottom || pageBorder == tbTopBottom)
            rule(l, b, r, b);
        if (box || pageBorder == tbColumns) {
            rule(l, t, l, b);
            rule(r, t, r, b);
        }
    }

    // Writes text at the cursor; each line break in it ends a line, and so
    // does the end when endLine is set.
    void output(const QString& text, bool endLine)
    {
        // Each line of the text makes room, is placed, and advances the cursor. Text("a\nb")
        // writes a, starts a new line, and leaves the cursor after b on the same line.
        ensureDoc();
        const Metrics& m = metrics(font);
        const int lh = m.lineHeight();
        const QStringList lines = splitLines(withFormatControlsShown(text));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& s = lines[i];
            makeRoom(lh);
            const int w = m.width(s);
            int x = curX;
            switch (hPart(textAlign)) {
            // Centred or right-aligned text is placed between the margins, whatever curX is.
            case 1: x = marginLeft + (right() - marginLeft - w) / 2; break;
            case 2: x = right() - w; break;
            default: break;
            }
            // An empty line writes no operation but still moves the cursor, so blank lines in a
            // paragraph keep their space.
            if (!s.isEmpty()) {
                PrintOp op;
                op.kind = PrintOp::Text;
                op.box = QRect(x, curY, w, lh);
                op.text = s;
                op.font = font;
                op.align = hPart(textAlign);
                addOp(op);
            }
            // The cursor stays after the text, so the next Text call continues the same line.
            curX = x + w;
            line.maxHeight = std::max(line.maxHeight, lh);
            if (i + 1 < lines.size() || endLine)
                newLine(lh);
        }
    }

    void newLine(int lh)
    {
        // Advances by the tallest output of the line, or at least one line of the current font.
        curY += std::max(line.maxHeight, lh);
        curX = marginLeft;
        line = {};
        yExplicit = false;
    }

    // A `table` index tags the rule as part of that table; -1 is a free line.
    void line_(int x1, int y1, int x2, int y2, int table = -1)
    {
        PrintOp op;
        op.kind = PrintOp::Line;
        op.x1 = x1; op.y1 = y1; op.x2 = x2; op.y2 = y2;
        op.penWidth = penWidth;
        op.table = table;
        addOp(op);
    }

    // Tables follow the same horizontal alignment as text, between the margins.
    int tableLeft(int width) const
    {
        switch (hPart(textAlign)) {
        case 1: return marginLeft + (right() - marginLeft - width) / 2;
        case 2: return right() - width;
        default: return marginLeft;
        }
    }

    void layoutTable(PendingTable& t);
    void layoutPicture(const FlexGridPicture& p);
};

// ---------------------------------------------------------------------------
// Tables

void PrintSurface::Impl::layoutTable(PendingTable& t)
{
    ensureDoc();
    // The table number is taken even for a table that draws nothing, so numbering follows the call
    // order.
    const int tableNo = tableCount++;
    const int ncols = int(t.cols.size());
    if (ncols == 0)
        return;

    // Font size precedence: the cell's own size, then the table's size, then the font in force
    // when the table was added.
    auto cellFont = [&](int row, int col) {
        PrintFont f = t.font;
        if (t.fontSize)
            f.size = *t.fontSize;
        auto it = t.cells.find({row, col});
        if (it != t.cells.end() && it->second.fontSize)
            f.size = *it->second.fontSize;
        return f;
    };
    // The header row is measured for widths only when the table has one.
    const int firstRow = t.hasHeader ? 0 : 1;
    const int rows = t.rowCount();

    // Widths: given, or the widest text of the column.
    std::vector<int> widths(size_t(ncols), 0);
    for (int c = 0; c < ncols; ++c) {
        if (t.cols[size_t(c)].width >= 0) {
            widths[size_t(c)] = t.cols[size_t(c)].width;
            continue;
        }
        int w = 0;
        for (int r = firstRow; r < rows; ++r) {
            const Metrics& m = metrics(cellFont(r, c));
            for (const QString& s : splitLines(t.text(r, c)))
                w = std::max(w, m.width(s));
        }
        // The widest line of any row in the column, plus padding on both sides; a column of empty
        // texts is just its padding.
        widths[size_t(c)] = w + 2 * cellPadX;
    }
    int tableWidth = 0;
    for (int w : widths)
        tableWidth += w;
    const int x0 = tableLeft(tableWidth);
    // colX[c] and colX[c + 1] are column c's left and right edges; colX.back() is the table's
    // right edge.
    std::vector<int> colX(size_t(ncols) + 1, x0);
    for (int c = 0; c < ncols; ++c)
        colX[size_t(c) + 1] = colX[size_t(c)] + widths[size_t(c)];

    auto rowHeight = [&](int row) {
        auto fixed = t.rowHeight.find(row);
        if (fixed != t.rowHeight.end()) {
            // A row of a set height still holds its cells' wrapped lines: a
            // text longer than its column makes the row taller, never cut.
            int h = fixed->second;
            for (int c = 0; c < ncols; ++c) {
                const QString text = t.text(row, c);
                if (widths[size_t(c)] == 0 || !t.cols[size_t(c)].wrap || text.isEmpty())
                    continue;
                const PrintFont font = cellFont(row, c);
                // Only a text that neither fits the column's inner width on one line nor is free
                // of breaks is wrapped and measured.
                if (metrics(font).width(text) <= widths[size_t(c)] - 2 * cellPadX && !text.contains(QLatin1Char('\n'))
                    && !text.contains(QLatin1Char('\r')))
                    continue;
                h = std::max(h, tableRowHeightFor(int(tableCellLines(text, font, widths[size_t(c)]).size()), font));
            }
            return h;
        }
        int h = 0;
        for (int c = 0; c < ncols; ++c) {
            if (widths[size_t(c)] == 0)
                continue;
            const Metrics& m = metrics(cellFont(row, c));
            const QString text = t.text(row, c);
            // Without wrapping, each explicit line takes one em.
            int lines = int(splitLines(text).size());
            if (t.cols[size_t(c)].wrap && !text.isEmpty()) {
                // Wrapped cells of auto height are measured with Qt's word wrap and the face's own
                // line heights, so they come out somewhat taller than em lines.
                const QRectF r = m.fm.boundingRect(QRectF(0, 0, std::max(1, widths[size_t(c)] - 2 * cellPadX), 1e6),
                                                   Qt::TextWordWrap, text);
                h = std::max(h, int(std::ceil(r.height())));
                continue;
            }
            h = std::max(h, lines * m.lineHeight());
        }
        // A row with no measured cells still gets one line of column 0's font.
        if (h == 0)
            h = Metrics(cellFont(row, 0)).lineHeight();
        return h + 2 * cellPadY;
    };

    auto cellAlign = [&](int row, int col) {
        auto it = t.cells.find({row, col});
        if (it != t.cells.end() && it->second.align)
            return *it->second.align;
        const Column& c = t.cols[size_t(col)];
        // The column's default as a page alignment code, vertical × 3 + horizontal.
        return c.vAlign * 3 + c.hAlign;
    };

    // Each cell gets its fill (its own colour, else the row's shade), then its text in the padded
    // box, and finally the row's own rules across the whole table width.
    auto drawRow = [&](int row, int y, int h) {
        const QColor rowShade = row == 0 ? t.headerShade : t.bodyShade;
        for (int c = 0; c < ncols; ++c) {
            if (widths[size_t(c)] == 0)
                continue;
            const QRect cell(colX[size_t(c)], y, widths[size_t(c)], h);
            QColor back = rowShade;
            auto it = t.cells.find({row, c});
            if (it != t.cells.end() && it->second.back.isValid())
                back = it->second.back;
            if (back.isValid()) {
                PrintOp fill;
                fill.kind = PrintOp::Fill;
                fill.box = cell;
                fill.color = back;
                fill.table = tableNo; fill.row = row; fill.col = c;
                addOp(fill);
            }
            const QString text = t.text(row, c);
            if (text.isEmpty())
                continue;
            PrintOp op;
            op.kind = PrintOp::Text;
            op.box = cell.adjusted(cellPadX, cellPadY, -cellPadX, -cellPadY);
            op.text = text;
            op.font = cellFont(row, c);
            op.align = cellAlign(row, c);
            op.table = tableNo; op.row = row; op.col = c;
            op.wrap = t.cols[size_t(c)].wrap;
            addOp(op);
        }
        auto rb = t.rowBorder.find(row);
        if (rb != t.rowBorder.end() && rb->second != tbNone) {
            const int rules = rb->second;
            const int l = colX.front(), r = colX.back();
            if (rules == tbTop || rules == tbTopBottom || rules == tbBox || rules == tbAll || rules == tbColTopBottom)
                line_(l, y, r, y, tableNo);
            if (rules == tbBottom || rules == tbTopBottom || rules == tbBox || rules == tbAll || rules == tbColTopBottom)
                line_(l, y + h, r, y + h, tableNo);
        }
    };

    // The rules of one page's piece of the table.
    auto drawFrame = [&](int top, int bottomY, const std::vector<int>& rowEdges) {
        const int l = colX.front(), r = colX.back();
        const int b = tableBorder;
        const bool box = b == tbBox || b == tbAll || b == tbColTopBottom;
        if (box || b == tbTop || b == tbTopBottom)
            line_(l, top, r, top, tableNo);
        if (box || b == tbBottom || b == tbTopBottom)
            line_(l, bottomY, r, bottomY, tableNo);
        // Unlike top and bottom, the side rules are drawn only for these three codes.
        if (b == tbBox || b == tbAll || b == tbColTopBottom) {
            line_(l, top, l, bottomY, tableNo);
            line_(r, top, r, bottomY, tableNo);
        }
        if (b == tbColumns || b == tbColTopBottom || b == tbAll) {
            // Inner column rules skip zero-width columns and any edge that lies on the frame.
            for (int c = 1; c < ncols; ++c)
                if (widths[size_t(c)] > 0 && colX[size_t(c)] > l && colX[size_t(c)] < r)
                    line_(colX[size_t(c)], top, colX[size_t(c)], bottomY, tableNo);
        }
        if (b == tbAll)
            for (int y : rowEdges)
                line_(l, y, r, y, tableNo);
    };

    const int headerH = t.hasHeader ? rowHeight(0) : 0;
    const int firstBodyH = rows > 1 ? rowHeight(1) : 0;
    // Room for the header and the first body row together, so a header is never left alone at the
    // foot of a page.
    makeRoom(headerH + firstBodyH);
    if (inOverlay() || dropping()) {
        // Tables are not written on finished pages.
        return;
    }

    int y = curY;
    int pieceTop = y;
    std::vector<int> edges;
    int rowsOnPage = 0;
    if (t.hasHeader) {
        drawRow(0, y, headerH);
        y += headerH;
        edges.push_back(y);
    }
    for (int r = 1; r < rows; ++r) {
        const int h = rowHeight(r);
        // A page break happens only after at least one body row is on the page, so a row taller
        // than the page goes on a page of its own instead of looping. The header is repeated at
        // the top of each new page.
        if (rowsOnPage > 0 && y + h > bottom()) {
            // The last edge is this piece's bottom, drawn by the frame's bottom rule.
            if (!edges.empty())
                edges.pop_back();
            drawFrame(pieceTop, y, edges);
            startPage();
            y = curY;
            pieceTop = y;
            edges.clear();
            rowsOnPage = 0;
            if (t.hasHeader) {
                drawRow(0, y, headerH);
                y += headerH;
                edges.push_back(y);
            }
        }
        drawRow(r, y, h);
        y += h;
        edges.push_back(y);
        ++rowsOnPage;
    }
    if (!edges.empty())
        edges.pop_back();
    drawFrame(pieceTop, y, edges);
    // The cursor is left on the line below the table, at the left margin.
    curY = y;
    curX = marginLeft;
    line = {};
    yExplicit = false;
}

// Lays out a grid picture as a table of fixed row heights and column widths, with its fixed rows
// repeated at the top of each page.
void PrintSurface::Impl::layoutPicture(const FlexGridPicture& p)
{
    ensureDoc();
    const int tableNo = tableCount++;
    const int nrows = int(p.rowHeights.size());
    const int ncols = int(p.colWidths.size());
    if (nrows == 0 || ncols == 0)
        return;
    PrintFont pf;
    // The picture's own font where it has one; otherwise the current print font's name and size.
    pf.name = p.font.family().isEmpty() ? font.name : p.font.family();
    pf.size = p.font.pointSizeF() > 0 ? p.font.pointSizeF() : font.size;
    pf.bold = p.font.bold();
    pf.italic = p.font.italic();

    int width = 0;
    for (int w : p.colWidths)
        width += w;
    const int x0 = tableLeft(width);
    std::vector<int> colX(size_t(ncols) + 1, x0);
    for (int c = 0; c < ncols; ++c)
        colX[size_t(c) + 1] = colX[size_t(c)] + p.colWidths[size_t(c)];
    const QColor gridColor = p.gridColor.isValid() ? p.gridColor : QColor(Qt::black);
    const QColor fixedColor = p.gridColorFixed.isValid() ? p.gridColorFixed : QColor(Qt::black);

    auto drawRow = [&](int r, int y) {
        const auto& cells = p.cells[size_t(r)];
        // Covered cells are those inside another cell's span and are drawn by that cell. Spans are
        // summed over the widths and heights they cover, cut at the grid's edge.
        for (int c = 0; c < ncols && c < int(cells.size()); ++c) {
            const FlexGridPicture::Cell& cell = cells[size_t(c)];
            if (cell.covered)
                continue;
            int w = 0;
            for (int k = c; k < std::min(ncols, c + std::max(1, cell.colSpan)); ++k)
                w += p.colWidths[size_t(k)];
            int ch = 0;
            for (int k = r; k < std::min(nrows, r + std::max(1, cell.rowSpan)); ++k)
                ch += p.rowHeights[size_t(k)];
            const QRect box(colX[size_t(c)], y, w, ch);
            if (w == 0 || ch == 0)
                continue;
            if (cell.backColor.isValid()) {
                PrintOp fill;
                fill.kind = PrintOp::Fill;
                fill.box = box;
                fill.color = cell.backColor;
                fill.table = tableNo; fill.row = r; fill.col = c;
                addOp(fill);
            }
            // A cell in a fixed row or column takes the fixed grid colour.
            const bool fixed = r < p.fixedRows || c < p.fixedCols;
            PrintOp rect;
            rect.kind = PrintOp::Rectangle;
            rect.box = box;
            rect.color = fixed ? fixedColor : gridColor;
            rect.table = tableNo; rect.row = r; rect.col = c;
            addOp(rect);
            QString text = withFormatControlsShown(cell.text);
            // A check state of 0 or more puts a box symbol before the text (a check value of 0 is
            // the empty box).
            if (cell.check >= 0)
                text = cell.check ? QStringLiteral("☑") + (text.isEmpty() ? QString() : QStringLiteral(" ") + text)
                                  : QStringLiteral("☐") + (text.isEmpty() ? QString() : QStringLiteral(" ") + text);
            if (text.isEmpty())
                continue;
            PrintOp op;
            op.kind = PrintOp::Text;
            // Padded horizontally only; the vertical alignment uses the whole row height.
            op.box = box.adjusted(cellPadX, 0, -cellPadX, 0);
            op.text = text;
            op.font = pf;
            op.font.bold = cell.bold || pf.bold;
            // Grid codes put the horizontal part first, the page codes the vertical.
            const int a = cell.alignment >= 0 && cell.alignment <= 8 ? cell.alignment : flexAlignLeftCenter;
            // Example: grid code 5 (horizontal 1, vertical 2) becomes 2 × 3 + 1 = 7 — (5 % 3) × 3
            // + 5 / 3.
            op.align = (a % 3) * 3 + a / 3;
            op.color = cell.foreColor.isValid() ? cell.foreColor : QColor(Qt::black);
            op.table = tableNo; op.row = r; op.col = c;
            addOp(op);
        }
    };

    const int fixedRows = std::min(p.fixedRows, nrows);
    int fixedH = 0;
    for (int r = 0; r < fixedRows; ++r)
        fixedH += p.rowHeights[size_t(r)];
    // Room for the fixed rows and the first row after them, so the fixed rows are not left alone
    // at the foot of a page.
    makeRoom(fixedH + (fixedRows < nrows ? p.rowHeights[size_t(fixedRows)] : 0));
    if (inOverlay() || dropping())
        return;
    int y = curY;
    int rowsOnPage = 0;
    for (int r = 0; r < nrows; ++r) {
        const int h = p.rowHeights[size_t(r)];
        // Fixed rows never cause a break, and rowsOnPage counts only the other rows, so each page
        // gets at least one of them.
        if (r >= fixedRows && rowsOnPage > 0 && y + h > bottom()) {
            startPage();
            y = curY;
            rowsOnPage = 0;
            for (int f = 0; f < fixedRows; ++f) {
                drawRow(f, y);
                y += p.rowHeights[size_t(f)];
            }
        }
        drawRow(r, y);
        y += h;
        if (r >= fixedRows)
            ++rowsOnPage;
    }
    curY = y;
    curX = marginLeft;
    line = {};
    yExplicit = false;
}

// ---------------------------------------------------------------------------

PrintSurface::PrintSurface(QWidget* parent) : QAbstractScrollArea(parent), d(std::make_unique<Impl>())
{
    // A dark background behind the white pages that paintEvent draws.
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

PrintSurface::~PrintSurface() = default;

void PrintSurface::StartDoc()
{
    d->newDocument();
    Refresh();
}

void PrintSurface::EndDoc()
{
    if (!d->docOpen)
        return;
    // A table still open is laid out first, so its rows land on the pages before the last one is
    // finished.
    if (d->tableOpen && d->table) {
        d->layoutTable(*d->table);
        d->table.reset();
        d->tableOpen = false;
    }
    d->finishPage(d->pages.back());
    d->docOpen = false;
    // The preview page is brought back into range; pages is not empty while a document is open.
    d->previewPage = std::clamp(d->previewPage, 1, PageCount());
    emit documentEnded();
    Refresh();
}

bool PrintSurface::IsDocOpen() const { return d->docOpen; }
int PrintSurface::PageCount() const { return int(d->pages.size()); }
const std::vector<PrintPage>& PrintSurface::pages() const { return d->pages; }

const PrintPage& PrintSurface::page(int page) const
{
    // An out-of-range number gives a shared empty page instead of failing.
    static const PrintPage none;
    if (page < 1 || page > PageCount())
        return none;
    return d->pages[size_t(page - 1)];
}

// Paragraph ends the line after the text; Text leaves the cursor after it.
void PrintSurface::Paragraph(const QString& text) { d->output(text, true); }
void PrintSurface::Text(const QString& text) { d->output(text, false); }

int PrintSurface::CurrentX() const { return d->curX; }
void PrintSurface::setCurrentX(int twips) { d->curX = twips; }
int PrintSurface::CurrentY() const { return d->curY; }

// A position set here is kept by makeRoom unless it is at or past the bottom margin.
void PrintSurface::setCurrentY(int twips)
{
    d->curY = twips;
    d->yExplicit = true;
    d->line = {};
}

int PrintSurface::TextAlign() const { return d->textAlign; }
void PrintSurface::setTextAlign(int code) { d->textAlign = code; }

QString PrintSurface::FontName() const { return d->font.name; }
void PrintSurface::setFontName(const QString& name) { d->font.name = name; }
double PrintSurface::FontSize() const { return d->font.size; }
void PrintSurface::setFontSize(double points)
{
    if (points > 0)
        d->font.size = points;
}
bool PrintSurface::FontBold() const { return d->font.bold; }
void PrintSurface::setFontBold(bool bold) { d->font.bold = bold; }
bool PrintSurface::FontItalic() const { return d->font.italic; }
void PrintSurface::setFontItalic(bool italic) { d->font.italic = italic; }
bool PrintSurface::FontUnderline() const { return d->font.underline; }
void PrintSurface::setFontUnderline(bool underline) { d->font.underline = underline; }

int PrintSurface::MarginLeft() const { return d->marginLeft; }
void PrintSurface::setMarginLeft(int twips) { d->marginLeft = std::max(0, twips); }
int PrintSurface::MarginTop() const { return d->marginTop; }
void PrintSurface::setMarginTop(int twips) { d->marginTop = std::max(0, twips); }
int PrintSurface::MarginRight() const { return d->marginRight; }
void PrintSurface::setMarginRight(int twips) { d->marginRight = std::max(0, twips); }
int PrintSurface::MarginBottom() const { return d->marginBottom; }
void PrintSurface::setMarginBottom(int twips) { d->marginBottom = std::max(0, twips); }

namespace {
// A page that holds nothing yet follows a change of paper.
void resizeEmptyPage(std::vector<PrintPage>& pages, bool docOpen, int w, int h)
{
    // Only the last page, and only while it has no operations, takes the new paper size; pages
    // with output keep theirs.
    if (docOpen && !pages.empty() && pages.back().ops.empty()) {
        pages.back().width = w;
        pages.back().height = h;
    }
}
} // namespace

int PrintSurface::PaperSize() const { return d->paperSize; }

void PrintSurface::setPaperSize(int paper)
{
    // pprUser, and a code with no registered size, change the code but keep the current width and
    // height.
    d->paperSize = paper;
    if (paper == pprUser)
        return;
    if (const auto dims = paperFormSize(paper)) {
        d->paperWidth = dims->width;
        d->paperHeight = dims->height;
        resizeEmptyPage(d->pages, d->docOpen, d->pageWidth(), d->pageHeight());
    }
}

int PrintSurface::PaperWidth() const { return d->paperWidth; }

void PrintSurface::setPaperWidth(int twips)
{
    if (twips <= 0)
        return;
    // Setting a dimension directly makes the paper a user size.
    d->paperSize = pprUser;
    d->paperWidth = twips;
    resizeEmptyPage(d->pages, d->docOpen, d->pageWidth(), d->pageHeight());
}

int PrintSurface::PaperHeight() const { return d->paperHeight; }

void PrintSurface::setPaperHeight(int twips)
{
    if (twips <= 0)
        return;
    d->paperSize = pprUser;
    d->paperHeight = twips;
    resizeEmptyPage(d->pages, d->docOpen, d->pageWidth(), d->pageHeight());
}

int PrintSurface::Orientation() const { return d->orientation; }

// The code 2 is accepted as landscape as well; any other unknown code is ignored.
void PrintSurface::setOrientation(int orientation)
{
    // 2 is the printer driver's own code for landscape.
    if (orientation == orPortrait)
        d->orientation = orPortrait;
    else if (orientation == orLandscape || orientation == 2)
        d->orientation = orLandscape;
    else
        return;
    resizeEmptyPage(d->pages, d->docOpen, d->pageWidth(), d->pageHeight());
}

int PrintSurface::PageWidth() const { return d->pageWidth(); }
int PrintSurface::PageHeight() const { return d->pageHeight(); }
int PrintSurface::PageBorder() const { return d->pageBorder; }
// Rule codes run from 0 to 7; a value outside is clamped.
void PrintSurface::setPageBorder(int rules) { d->pageBorder = std::clamp(rules, 0, 7); }
bool PrintSurface::Preview() const { return d->preview; }
void PrintSurface::setPreview(bool preview) { d->preview = preview; }

void PrintSurface::registerPaperForm(int paper, int widthTwips, int heightTwips)
{
    // pprUser and non-positive sizes are refused; a built-in code can be given a new size.
    if (paper <= 0 || paper == pprUser || widthTwips <= 0 || heightTwips <= 0)
        return;
    std::lock_guard lock(paperFormsMutex());
    paperForms()[paper] = PaperDims{widthTwips, heightTwips};
}

void PrintSurface::DrawLine(int x1, int y1, int x2, int y2)
{
    d->ensureDoc();
    d->line_(x1, y1, x2, y2);
}

void PrintSurface::DrawRectangle(int x1, int y1, int x2, int y2)
{
    d->ensureDoc();
    PrintOp op;
    op.kind = PrintOp::Rectangle;
    // The corners may come in either order; the box is normalised to a top-left corner and a
    // non-negative size.
    op.box = QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    op.penWidth = d->penWidth;
    d->addOp(op);
}

int PrintSurface::PenWidth() const { return d->penWidth; }
void PrintSurface::setPenWidth(int twips) { d->penWidth = std::max(0, twips); }

QString PrintSurface::Header() const { return d->header; }
void PrintSurface::setHeader(const QString& header) { d->header = header; }
QString PrintSurface::HdrFontName() const { return d->hdrFont.name; }
void PrintSurface::setHdrFontName(const QString& name) { d->hdrFont.name = name; }
double PrintSurface::HdrFontSize() const { return d->hdrFont.size; }
void PrintSurface::setHdrFontSize(double points)
{
    if (points > 0)
        d->hdrFont.size = points;
}
bool PrintSurface::HdrFontBold() const { return d->hdrFont.bold; }
void PrintSurface::setHdrFontBold(bool bold) { d->hdrFont.bold = bold; }
bool PrintSurface::HdrFontItalic() const { return d->hdrFont.italic; }
void PrintSurface::setHdrFontItalic(bool italic) { d->hdrFont.italic = italic; }

void PrintSurface::StartTable()
{
    // A table still pending from an earlier StartTable is laid out before the new one begins.
    if (d->tableOpen && d->table)
        d->layoutTable(*d->table);
    d->table.reset();
    d->tableOpen = true;
}

// Rows are separated by ';' or line breaks, and cells by '|'. Trailing ';' are dropped, so
// "a|b;c|d;" gives two rows. An empty body gives a table with no body rows.
void PrintSurface::AddTable(const QString& format, const QString& header, const QString& body,
                            int headerShade, int bodyShade, bool overrideFormat)
{
    TableRows rows;
    QString text = body;
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    if (!text.isEmpty()) {
        static const QRegularExpression rowBreaks(QStringLiteral(";|\r\n|\n|\r"));
        for (const QString& row : text.split(rowBreaks))
            rows.push_back(splitRowText(row));
    }
    AddTableArray(format, header, rows, headerShade, bodyShade, overrideFormat);
}

void PrintSurface::AddTable(const QString& format, const QString& header, const TableRows& body,
                            int headerShade, int bodyShade, bool overrideFormat)
{
    AddTableArray(format, header, body, headerShade, bodyShade, overrideFormat);
}

void PrintSurface::AddTableArray(const QString& format, const QString& header, const TableRows& body,
                                 int headerShade, int bodyShade, bool /*overrideFormat*/)
{
    // A table already pending keeps its format, header and shades; only the rows of this call are
    // taken.
    if (d->table) {
        // A further call inside the same table adds its rows.
        for (const QStringList& row : body)
            d->table->body.push_back(row);
    } else {
        PendingTable t;
        t.cols = parseFormat(format);
        QString h = header;
        while (h.endsWith(QLatin1Char(';')))
            h.chop(1);
        t.hasHeader = !h.isEmpty();
        if (t.hasHeader)
            t.header = splitRowText(h);
        t.body = body;
        t.headerShade = shadeColor(headerShade);
        t.bodyShade = shadeColor(bodyShade);
        t.font = d->font;
        d->table = std::move(t);
    }
    // Outside StartTable/EndTable the table is laid out now and dropped, so setTableCell has no
    // table to act on afterwards.
    if (!d->tableOpen) {
        d->layoutTable(*d->table);
        d->table.reset();
    }
}

void PrintSurface::EndTable()
{
    if (d->table)
        d->layoutTable(*d->table);
    d->table.reset();
    d->tableOpen = false;
}

// Turns columns into rows, padding the shorter columns with empty texts: columns {a, b} and {c}
// give rows {a, c} and {b, ""}.
TableRows PrintSurface::rowsFromColumns(const std::vector<QStringList>& columns)
{
    int n = 0;
    for (const QStringList& c : columns)
        n = std::max<int>(n, int(c.size()));
    TableRows rows(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        for (const QStringList& c : columns)
            rows[size_t(r)] << (r < c.size() ? c[r] : QString());
    return rows;
}

// Applies to the whole pending table: the font size as the table's own size, and any other setting
// to every row and column, header included.
void PrintSurface::setTableCell(int setting, const QVariant& value)
{
    if (!d->table)
        return;
    PendingTable& t = *d->table;
    if (setting == tcFontSize) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok && v > 0)
            t.fontSize = v;
        return;
    }
    setTableCell(setting, 0, 0, t.rowCount() - 1, int(t.cols.size()) - 1, value);
}

void PrintSurface::setTableCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value)
{
    if (!d->table)
        return;
    PendingTable& t = *d->table;
    const int lastRow = t.rowCount() - 1;
    const int lastCol = int(t.cols.size()) - 1;
    // The range may be given in either order and is clamped to the table. A range wholly above or
    // below the table, or a table without columns, changes nothing.
    const int r1 = std::clamp(std::min(row1, row2), 0, lastRow);
    const int r2 = std::clamp(std::max(row1, row2), 0, lastRow);
    const int c1 = std::clamp(std::min(col1, col2), 0, std::max(0, lastCol));
    const int c2 = std::clamp(std::max(col1, col2), 0, std::max(0, lastCol));
    if (std::max(row1, row2) < 0 || std::min(row1, row2) > lastRow || lastCol < 0)
        return;
    for (int r = r1; r <= r2; ++r) {
        // Row settings apply once per row; the other settings apply to each cell of the row within
        // the range.
        switch (setting) {
        case tcRowHeight:
            if (const auto h = measureOf(value))
                t.rowHeight[r] = *h;
            continue;
        case tcRowBorder:
            t.rowBorder[r] = std::clamp(value.toInt(), 0, 7);
            continue;
        default:
            break;
        }
        for (int c = c1; c <= c2; ++c) {
            CellSettings& cell = t.cells[{r, c}];
            switch (setting) {
            case tcAlign: cell.align = value.toInt(); break;
            case tcBackColor: cell.back = colorOf(value); break;
            case tcFontSize: {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok && v > 0)
                    cell.fontSize = v;
                break;
            }
            default: break;
            }
        }
    }
}

// Reads the pending table only, with the same fallbacks layoutTable uses: row border 0, the
// column's alignment, then the table's font size.
QVariant PrintSurface::TableCell(int setting, int row, int col) const
{
    if (!d->table)
        return {};
    const PendingTable& t = *d->table;
    switch (setting) {
    case tcRowHeight: {
        auto it = t.rowHeight.find(row);
        return it == t.rowHeight.end() ? QVariant() : QVariant(it->second);
    }
    case tcRowBorder: {
        auto it = t.rowBorder.find(row);
        return it == t.rowBorder.end() ? QVariant(0) : QVariant(it->second);
    }
    default: break;
    }
    auto it = t.cells.find({row, col});
    switch (setting) {
    case tcAlign:
        if (it != t.cells.end() && it->second.align)
            return *it->second.align;
        if (col >= 0 && col < int(t.cols.size()))
            return t.cols[size_t(col)].vAlign * 3 + t.cols[size_t(col)].hAlign;
        return {};
    case tcBackColor:
        return it != t.cells.end() && it->second.back.isValid() ? QVariant(it->second.back) : QVariant();
    case tcFontSize:
        if (it != t.cells.end() && it->second.fontSize)
            return *it->second.fontSize;
        return t.fontSize ? *t.fontSize : t.font.size;
    default:
        return {};
    }
}

int PrintSurface::TableBorder() const { return d->tableBorder; }
void PrintSurface::setTableBorder(int rules) { d->tableBorder = std::clamp(rules, 0, 7); }

void PrintSurface::RenderControl(const FlexGrid& grid) { d->layoutPicture(grid.picture()); }
void PrintSurface::RenderControl(const FlexGridPicture& picture) { d->layoutPicture(picture); }

// Later output is written onto this existing page. An out-of-range page refuses the overlay, and
// output is dropped until EndOverlay. Tables and pictures are never written during an overlay.
bool PrintSurface::StartOverlay(int page)
{
    if (page < 1 || page > PageCount()) {
        d->overlayPage = 0;
        d->overlayRefused = true;
        return false;
    }
    d->overlayRefused = false;
    d->overlayPage = page;
    return true;
}

void PrintSurface::EndOverlay()
{
    d->overlayPage = 0;
    d->overlayRefused = false;
    Refresh();
}

// ---------------------------------------------------------------------------
// Output

void PrintSurface::renderPage(QPainter& painter, int page, double scale) const
{
    if (page < 1 || page > PageCount())
        return;
    // The painter is scaled from twips to device pixels: scale is pixels per twip.
    const PrintPage& pg = d->pages[size_t(page - 1)];
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A page's texts share a few fonts: each is made and its em band
    // measured once, and set only when the next text's differs.
    struct FontInUse {
        PrintFont font;
        QFont face;
        EmBand band;
    };
    std::vector<FontInUse> fonts;
    // SIZE_MAX means no font has been set on the painter yet.
    size_t current = SIZE_MAX;
    for (const PrintOp& op : pg.ops) {
        switch (op.kind) {
        case PrintOp::Fill:
            painter.fillRect(op.box, op.color);
            break;
        case PrintOp::Line:
        case PrintOp::Rectangle: {
            QPen pen(op.color);
            // Width 0 is the thinnest line: a hairline on screen, a fine rule on paper.
            pen.setWidthF(op.penWidth > 0 ? op.penWidth : std::max(1.0 / scale, 10.0));
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (op.kind == PrintOp::Line)
                painter.drawLine(op.x1, op.y1, op.x2, op.y2);
            else
                painter.drawRect(op.box);
            break;
        }
        case PrintOp::Text: {
            // The font is looked up only when it differs from the previous text's; a new one is
            // made, set, and added to the list.
            if (current == SIZE_MAX || !(fonts[current].font == op.font)) {
                current = 0;
                while (current < fonts.size() && !(fonts[current].font == op.font))
                    ++current;
                if (current == fonts.size()) {
                    const QFont face = qfontFor(op.font);
                    painter.setFont(face);
                    // The em band is measured from the painter's font once set, so it uses the
                    // output device's metrics.
                    fonts.push_back({op.font, face, EmBand(painter.font())});
                } else {
                    painter.setFont(fonts[current].face);
                }
            }
            painter.setPen(op.color.isValid() ? op.color : QColor(Qt::black));
            int flags = int(qtAlign(op.align));
            if (op.wrap) {
                drawWrapped(painter, QRectF(op.box), qtAlign(op.align), op.text, fonts[current].band);
                break;
            }
            // Free text may run past its box; table text is clipped to its cell.
            if (op.table < 0)
                flags |= Qt::TextDontClip;
            QRectF box(op.box);
            // Only single-line texts are shifted into the em band; multi-line texts keep Qt's own
            // line spacing.
            if (!op.wrap && !op.text.contains(QLatin1Char('\n')) && !op.text.contains(QLatin1Char('\r')))
                box.translate(0, fonts[current].band.shift(flags, box));
            painter.drawText(box, flags, op.text);
            break;
        }
        }
    }
    painter.restore();
}

namespace {
// The page size in points (twips / 20), with the orientation taken from the page's proportions and
// no margins, since the operations already include the margins.
QPageLayout layoutFor(const PrintPage& page)
{
    const bool landscape = page.width > page.height;
    const double w = (landscape ? page.height : page.width) / 20.0;
    const double h = (landscape ? page.width : page.height) / 20.0;
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
} // namespace

bool PrintSurface::Impl::print(QPrinter& printer, int fromPage, int toPage, const PrintSurface& surface,
                               const std::function<bool(int)>& beforePage, QString* error) const
{
    const int n = int(pages.size());
    if (n == 0)
        return false;
    // 0 to 0 means every page; any other range must lie within 1..n in order, or nothing is
    // printed.
    if (fromPage == 0 && toPage == 0) {
        fromPage = 1;
        toPage = n;
    }
    if (fromPage < 1 || toPage > n || fromPage > toPage)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // QPrinter would open the file by its name, through a link there,
        // with the umask's mode.
        return savePrivately(
            printer.outputFileName(),
            [&](QIODevice& file) {
                QPdfWriter writer(&file);
                writer.setResolution(printer.resolution());
                writer.setCreator(printer.creator());
                writer.setTitle(printer.docName());
                writer.setPdfVersion(printer.pdfVersion());
                return paint(writer, printer.resolution(), fromPage, toPage, surface, beforePage);
            },
            error);
    }
    // Full-page mode puts the origin at the paper's corner, matching the twip coordinates.
    printer.setFullPage(true);
    // A refusal from beforePage also aborts the printer job, so the pages already sent are not
    // printed.
    return paint(printer, printer.resolution(), fromPage, toPage, surface, [&](int page) {
        if (beforePage && !beforePage(page)) {
            printer.abort();
            return false;
        }
        return true;
    });
}

bool PrintSurface::Impl::paint(QPagedPaintDevice& device, int resolution, int fromPage, int toPage,
                               const PrintSurface& surface, const std::function<bool(int)>& beforePage) const
{
    // The first page's layout is set before begin(); each later page's is set before newPage(), so
    // mixed sizes and orientations print as laid out.
    device.setPageLayout(layoutFor(pages[size_t(fromPage - 1)]));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Pixels per twip: at 1200 dpi, 1200 / 1440 = 0.833.
    const double scale = resolution / twipsPerInch;
    for (int p = fromPage; p <= toPage; ++p) {
        if (beforePage && !beforePage(p))
            return false;
        if (p > fromPage) {
            device.setPageLayout(layoutFor(pages[size_t(p - 1)]));
            if (!device.newPage())
                return false;
        }
        surface.renderPage(painter, p, scale);
    }
    return painter.end();
}

bool PrintSurface::printDoc(QPrinter& printer, int fromPage, int toPage) const
{
    return d->print(printer, fromPage, toPage, *this, {});
}

bool PrintSurface::PrintDoc(int fromPage, int toPage, QString* error)
{
    QPrinter& out = printer();
    // With the window hidden, no progress box is shown.
    if (!window()->isVisible())
        return d->print(out, fromPage, toPage, *this, {}, error);
    // Short jobs finish before the box would show.
    QProgressDialog progress(this);
    progress.setWindowTitle(d->progressCaption);
    progress.setCancelButtonText(d->progressCancel);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const int first = fromPage == 0 && toPage == 0 ? 1 : fromPage;
    const int last = fromPage == 0 && toPage == 0 ? PageCount() : toPage;
    // The maximum is one past the last page, so the box stays up while the last page prints and
    // closes when the final setValue reaches the maximum.
    progress.setRange(first, last + 1);
    QString device = d->progressDevice;
    // The first "%s" becomes the printer name and the second the output file name.
    for (const QString& value : {out.printerName(), out.outputFileName()}) {
        const int at = device.indexOf(QLatin1String("%s"));
        if (at >= 0)
            device.replace(at, 2, value);
    }
    const bool done = d->print(out, fromPage, toPage, *this, [&](int page) {
        QString line = d->progressPage;
        line.replace(QLatin1String("%d"), QString::number(page));
        progress.setLabelText(line + QLatin1Char('\n') + device);
        progress.setValue(page);
        return !progress.wasCanceled();
    }, error);
    progress.setValue(last + 1);
    return done;
}

void PrintSurface::setPrintProgressTexts(const QString& caption, const QString& cancelButton,
                                         const QString& pageLine, const QString& deviceLine)
{
    d->progressCaption = caption;
    d->progressCancel = cancelButton;
    d->progressPage = pageLine;
    d->progressDevice = deviceLine;
}

QPrinter& PrintSurface::printer()
{
    // Made on first use at high resolution, and kept so its settings last between jobs.
    if (!d->printer)
        d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *d->printer;
}

bool PrintSurface::exportPdf(const QString& path, QString* error) const
{
    if (PageCount() == 0)
        return false;
    return savePrivately(
        path,
        [this](QIODevice& file) {
            QPdfWriter writer(&file);
            // Exports at 1200 dots per inch, i.e. 0.833 device pixels per twip.
            writer.setResolution(1200);
            writer.setCreator(QStringLiteral("Nuvarel"));
            return d->paint(writer, writer.resolution(), 1, PageCount(), *this, {});
        },
        error);
}

// ---------------------------------------------------------------------------
// Preview

int PrintSurface::PreviewPage() const { return d->previewPage; }

void PrintSurface::setPreviewPage(int page)
{
    // With no pages the preview page is 1.
    d->previewPage = std::clamp(page, 1, std::max(1, PageCount()));
    Refresh();
}

double PrintSurface::Zoom() const { return d->zoom; }

void PrintSurface::setZoom(double percent)
{
    if (percent <= 0)
        return;
    // Any positive percentage is clamped to 5–1000, and the mode switches to a fixed percentage.
    d->zoom = std::clamp(percent, 5.0, 1000.0);
    d->zoomMode = zmPercentage;
    Refresh();
}

int PrintSurface::ZoomMode() const { return d->zoomMode; }

void PrintSurface::setZoomMode(int mode)
{
    if (mode < zmPercentage || mode > zmStretch)
        return;
    d->zoomMode = mode;
    Refresh();
}

namespace {
constexpr int previewGap = 12;   // pixels around and between pages

struct PreviewLayout {
    double sx = 1, sy = 1;                 // pixels per twip
    std::vector<std::pair<int, QPoint>> pages;   // page number, top-left in content pixels
    QSize content;
};
} // namespace

// Works out the scale and each shown page's top-left in content pixels for the zoom mode. Example,
// whole page in an 800 × 600 view on A4 (11906 × 16838): room 776 × 576, scale min(0.0652, 0.0342)
// = 0.0342.
static PreviewLayout previewLayout(const PrintSurface& s, QSize view)
{
    PreviewLayout l;
    const int n = s.PageCount();
    if (n == 0)
        return l;
    const int first = std::clamp(s.PreviewPage(), 1, n);
    const PrintPage& pg = s.page(first);
    // Every shown page is given the size of the first shown page.
    const double pw = std::max(1, pg.width), ph = std::max(1, pg.height);
    const double availW = std::max(50, view.width() - 2 * previewGap);
    const double availH = std::max(50, view.height() - 2 * previewGap);
    int perRow = 1;
    std::vector<int> shown{first};
    switch (s.ZoomMode()) {
    case zmPercentage:
        l.sx = l.sy = s.Zoom() / 100.0 / twipsPerPixel;
        break;
    case zmPageWidth:
        l.sx = l.sy = availW / pw;
        break;
    case zmStretch:
        l.sx = availW / pw;
        l.sy = availH / ph;
        break;
    case zmTwoPages:
        perRow = 2;
        if (first + 1 <= n)
            shown.push_back(first + 1);
        l.sx = l.sy = std::min((availW - previewGap) / (2 * pw), availH / ph);
        break;
    case zmThumbnail:
        perRow = 3;
        shown.clear();
        for (int p = 1; p <= n; ++p)
            shown.push_back(p);
        // Thumbnails show every page, three across, scaled to fill the width.
        l.sx = l.sy = (availW - 2 * previewGap) / (3 * pw);
        break;
    case zmWholePage:
    default:
        l.sx = l.sy = std::min(availW / pw, availH / ph);
        break;
    }
    const int cellW = int(pw * l.sx), cellH = int(ph * l.sy);
    int maxX = 0, maxY = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int col = int(i) % perRow, row = int(i) / perRow;
        // Pages are placed in a grid of cells, with previewGap around and between them.
        const QPoint at(previewGap + col * (cellW + previewGap), previewGap + row * (cellH + previewGap));
        l.pages.emplace_back(shown[i], at);
        maxX = std::max(maxX, at.x() + cellW + previewGap);
        maxY = std::max(maxY, at.y() + cellH + previewGap);
    }
    l.content = QSize(maxX, maxY);
    return l;
}

void PrintSurface::Refresh()
{
    // The scroll ranges cover whatever part of the content is wider or taller than the viewport.
    const PreviewLayout l = previewLayout(*this, viewport()->size());
    horizontalScrollBar()->setRange(0, std::max(0, l.content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, l.content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

void PrintSurface::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    const PreviewLayout l = previewLayout(*this, viewport()->size());
    // Centre what is narrower than the view.
    const int offX = l.content.width() < viewport()->width() ? (viewport()->width() - l.content.width()) / 2
                                                            : -horizontalScrollBar()->value();
    // Content shorter than the view stays at the top instead of being centred vertically.
    const int offY = l.content.height() < viewport()->height() ? 0 : -verticalScrollBar()->value();
    for (const auto& [page, at] : l.pages) {
        const PrintPage& pg = this->page(page);
        const QRect paper(at.x() + offX, at.y() + offY, int(pg.width * l.sx), int(pg.height * l.sy));
        if (!paper.intersects(viewport()->rect()))
            continue;   // a long document in the several-page view draws only what shows
        // A translucent shadow offset 3 pixels down and right of the paper.
        painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        // renderPage scales evenly by sx; this extra vertical factor makes the stretch mode's two
        // scales differ.
        painter.scale(1.0, l.sy / l.sx);
        renderPage(painter, page, l.sx);
        painter.restore();
    }
}

void PrintSurface::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Refresh();
}

void PrintSurface::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // paintEvent reads the scroll bars' values itself, so a repaint is all a scroll needs.
    viewport()->update();
}
