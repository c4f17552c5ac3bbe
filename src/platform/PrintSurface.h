#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class QPrinter;
class FlexGrid;
struct FlexGridPicture;

// The printing control every print-out draws on. A document is a list of
// pages, each a list of drawing operations in twips (1/1440 inch) with x from
// the paper's left edge and y from its top edge. The same recorded pages are
// shown in the preview, sent to a printer and written to PDF, so what the
// preview shows is what prints. Members keep the names the drawing code was
// written against.

// Alignment codes of TextAlign and of table cells: code % 3 is the horizontal
// part (left, centre, right), code / 3 the vertical (top, middle, bottom).
// Text output centres between the margins and right-aligns on the right margin.
enum : int {
    taLeftTop = 0, taCenterTop = 1, taRightTop = 2,
    taLeftMiddle = 3, taCenterMiddle = 4, taRightMiddle = 5,
    taLeftBottom = 6, taCenterBottom = 7, taRightBottom = 8,
};

// Windows paper numbers the callers pass; 256 takes PaperWidth × PaperHeight.
enum : int {
    pprLetter = 1, pprA3 = 8, pprA4 = 9, pprA5 = 11, pprB5 = 13, pprUser = 256,
};

enum : int { orPortrait = 0, orLandscape = 1 };

// Rule sets of TableBorder, of a table row's border and of PageBorder.
enum : int {
    tbNone = 0, tbBottom = 1, tbTop = 2, tbTopBottom = 3, tbBox = 4,
    tbColumns = 5, tbColTopBottom = 6, tbAll = 7,
};

// TableCell settings.
enum : int {
    tcRowHeight = 7,   // "0.3in" or twips; fixed height of the rows
    tcRowBorder = 8,   // rule set under/over the rows (tbBottom …)
    tcAlign = 19,      // alignment code of the cells
    tcBackColor = 20,  // QColor or an OLE colour (0x800000nn system colours)
    tcFontSize = 24,   // points
};

// ZoomMode: 0 the Zoom percentage, 1 several pages, 2 two pages side by side,
// 3 one whole page, 4 the page width, 5 the page stretched to the view.
enum : int {
    zmPercentage = 0, zmThumbnail = 1, zmTwoPages = 2, zmWholePage = 3,
    zmPageWidth = 4, zmStretch = 5,
};

// The font of an output, by the name the caller gave (宋体, 黑体, …); it is
// mapped to an installed face only when measured or drawn.
struct PrintFont
{
    QString name = QStringLiteral("宋体");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const PrintFont&) const = default;
};

// The installed face an output of that font is measured and drawn in, sized
// one pixel per twip: its metrics read straight in page units.
QFont printFace(const PrintFont& font);

// A table cell of a column that wraps its texts ("+"): the lines a text
// takes in a column of that width, as the cell draws them (their texts, in
// order, make up the whole text), and how many lines of the font a row of
// that height holds.
QStringList tableCellLines(const QString& text, const PrintFont& font, int columnWidth);
int tableCellLineRoom(int rowHeight, const PrintFont& font);

// One drawing operation of a page. Texts carry their box: the text is drawn
// in it with the alignment code; lines run from (x1, y1) to (x2, y2).
struct PrintOp
{
    enum Kind { Text, Line, Rectangle, Fill };
    Kind kind = Text;
    QRect box;                 // Text, Rectangle, Fill: the box in twips
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // Line
    QString text;
    PrintFont font;
    int align = taLeftTop;
    int penWidth = 0;          // twips, 0 the thinnest line the device draws
    QColor color = Qt::black;  // text or line; Fill: the fill colour
    // Where the op comes from: -1 outside tables; else the table's number in
    // the document (from 0) and the cell's row (0 the header row, body rows
    // from 1) and column (from 0).
    int table = -1, row = -1, col = -1;
    bool wrap = false;         // a table cell whose text wraps in its box
    bool header = false;       // the running page header
    bool overlay = false;      // written by StartOverlay … EndOverlay
};

struct PrintPage
{
    int width = 0;    // twips, as oriented
    int height = 0;
    std::vector<PrintOp> ops;

    // Texts of the page in drawing order (tests and searches).
    QStringList texts() const;
};

// Table body: rows of cell texts. Column-first arrays convert with rowsFromColumns.
using TableRows = std::vector<QStringList>;

class PrintSurface : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PrintSurface(QWidget* parent = nullptr);
    ~PrintSurface() override;

    // --- document ---
    void StartDoc();                       // a new document of one empty page
    void EndDoc();                         // emits documentEnded before returning
    bool IsDocOpen() const;                // between StartDoc and EndDoc
    int PageCount() const;
    const std::vector<PrintPage>& pages() const;
    const PrintPage& page(int page) const; // counted from 1

    // --- text output ---
    void Paragraph(const QString& text = QString()); // write and end the line
    void Text(const QString& text);        // write without ending the line
    int CurrentX() const;
    void setCurrentX(int twips);
    int CurrentY() const;
    void setCurrentY(int twips);           // at or past the bottom: next output starts a page
    int TextAlign() const;
    void setTextAlign(int code);

    // --- font of the following output ---
    QString FontName() const;
    void setFontName(const QString& name);
    double FontSize() const;
    void setFontSize(double points);
    bool FontBold() const;
    void setFontBold(bool bold);
    bool FontItalic() const;
    void setFontItalic(bool italic);
    bool FontUnderline() const;
    void setFontUnderline(bool underline);

    // --- page set-up (twips) ---
    int MarginLeft() const;
    void setMarginLeft(int twips);
    int MarginTop() const;
    void setMarginTop(int twips);
    int MarginRight() const;
    void setMarginRight(int twips);
    int MarginBottom() const;
    void setMarginBottom(int twips);
    int PaperSize() const;
    void setPaperSize(int paper);          // unknown numbers keep the paper in force
    int PaperWidth() const;                // unrotated paper, twips
    void setPaperWidth(int twips);         // makes the paper user-defined (256)
    int PaperHeight() const;
    void setPaperHeight(int twips);
    int Orientation() const;
    void setOrientation(int orientation);  // 0 portrait; 1 (and the printer's 2) landscape
    int PageWidth() const;                 // paper as oriented, twips
    int PageHeight() const;
    int PageBorder() const;
    void setPageBorder(int rules);         // tb* rules around the page body, every page
    bool Preview() const;
    void setPreview(bool preview);         // kept for callers; output always goes to the pages

    // Paper numbers a printer form was given (a "16K" form, …) with their size.
    static void registerPaperForm(int paper, int widthTwips, int heightTwips);

    // --- drawing ---
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawRectangle(int x1, int y1, int x2, int y2);
    int PenWidth() const;
    void setPenWidth(int twips);

    // --- running page header: "left|centre|right", CR LF between lines ---
    QString Header() const;
    void setHeader(const QString& header);
    QString HdrFontName() const;
    void setHdrFontName(const QString& name);
    double HdrFontSize() const;
    void setHdrFontSize(double points);
    bool HdrFontBold() const;
    void setHdrFontBold(bool bold);
    bool HdrFontItalic() const;
    void setHdrFontItalic(bool italic);

    // --- tables ---
    // Format: one entry per column, "|" between; marks < ^ > = (left, centre,
    // right, justified as left), ~ _ (top, bottom; middle by default), + (the
    // text wraps); the width with a unit in, cm, mm, pt or none for twips; a
    // width of 0 hides the column; columns without an entry are not printed.
    // Header: column titles separated by "|"; empty: no header row. Body as
    // text: rows separated by ";" or CR LF, cells by "|". Shades: a grey in
    // percent behind the header / body rows, 0 or less none. The last argument
    // is taken for the callers' sake; the layout does not depend on it.
    void StartTable();
    void AddTable(const QString& format, const QString& header, const QString& body,
                  int headerShade = 0, int bodyShade = 0, bool overrideFormat = false);
    void AddTable(const QString& format, const QString& header, const TableRows& body,
                  int headerShade = 0, int bodyShade = 0, bool overrideFormat = false);
    void AddTableArray(const QString& format, const QString& header, const TableRows& body,
                       int headerShade = 0, int bodyShade = 0, bool overrideFormat = false);
    void EndTable();                      // lays the table out from CurrentY, breaking pages
    static TableRows rowsFromColumns(const std::vector<QStringList>& columns);
    // Rows from 0 (the header row; body rows from 1), columns from 0; ranges
    // are clipped to the table. Without row and column: the whole table.
    void setTableCell(int setting, const QVariant& value);
    void setTableCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value);
    QVariant TableCell(int setting, int row, int col) const;
    int TableBorder() const;
    void setTableBorder(int rules);

    // A grid as it shows (visible rows and columns at their widths, colours,
    // merges), from CurrentY, placed by TextAlign, fixed rows repeated on new pages.
    void RenderControl(const FlexGrid& grid);
    void RenderControl(const FlexGridPicture& picture);

    // --- overlay on finished pages ---
    bool StartOverlay(int page);          // false (and output dropped) for a page not in the document
    void EndOverlay();

    // --- preview ---
    int PreviewPage() const;
    void setPreviewPage(int page);        // clipped to 1 … PageCount
    double Zoom() const;
    void setZoom(double percent);         // also selects zmPercentage
    int ZoomMode() const;
    void setZoomMode(int mode);
    void Refresh();

    // --- output ---
    // Draws page (from 1) with the painter's origin at the paper's top-left
    // corner; scale is device units per twip.
    void renderPage(QPainter& painter, int page, double scale) const;
    // Pages from … to (both 0: all). False, with nothing printed, for an
    // empty document or a range that is reversed or outside the document.
    bool printDoc(QPrinter& printer, int fromPage = 0, int toPage = 0) const;
    // On printer(); a visible control shows the progress box, whose cancel
    // button aborts the job (false).
    // A file printed to (PDF) is written as exportPdf writes one; error,
    // when given, then says why it could not be.
    bool PrintDoc(int fromPage = 0, int toPage = 0, QString* error = nullptr);
    // Progress box texts: caption, cancel button, page line with %d for the
    // page, device line with %s for the printer and then its output.
    void setPrintProgressTexts(const QString& caption, const QString& cancelButton, const QString& pageLine,
                               const QString& deviceLine);
    QPrinter& printer();                  // the printer this control prints on
    // The pages as a PDF file, written through savePrivately: whole or not
    // at all (the file as it was stays when writing fails), its owner's
    // alone, and never through a link at its name. error, when given, says
    // why it could not be written.
    bool exportPdf(const QString& path, QString* error = nullptr) const;

signals:
    void documentEnded();                 // the end-of-document event, inside EndDoc

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
