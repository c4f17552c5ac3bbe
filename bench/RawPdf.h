#pragma once

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <vector>

class PrintSurface;

// The raw side of a row that writes pages to PDF: the pages the program drew,
// kept as the painter calls Qt was left with once our layout was done (each
// text at its baseline, each line and rectangle, with its pen, brush and
// font), drawn again with plain QPainter calls into a QPdfWriter and written
// to a file as the program writes its own. What the program cannot avoid
// beyond its statements: Qt's shaping of the texts, its PDF engine, the
// glyphs embedded, the file.
namespace RawPdf {

struct Item {
    enum Kind { Text, Line, Rect };
    Kind kind = Text;
    int pen = 0, brush = 0, font = 0;  // into the pens, brushes and fonts of the pages
    int clip = -1;                     // into their clips; -1 none
    QPointF at;                        // Text: the baseline's start
    QString text;
    QLineF line;
    QRectF rect;

    bool operator==(const Item&) const = default;
};

struct Page {
    QSizeF points;  // the paper as it stands, in points
    bool landscape = false;
    QTransform transform;
    QPainter::RenderHints hints;
    std::vector<Item> items;

    bool operator==(const Page&) const = default;
};

struct Pages {
    int resolution = 0;  // dots per inch of the PDF writer
    std::vector<QPen> pens;
    std::vector<QBrush> brushes;
    std::vector<QFont> fonts;
    std::vector<QPainterPath> clips;
    std::vector<Page> pages;

    bool empty() const { return pages.empty(); }
    bool operator==(const Pages&) const = default;
};

// The pages of a surface as its PDF export draws them, taken from the
// painter. Empty, with why in `fault`, when a page draws what the replay
// would not draw the same (a picture, a clip within a clip, a transform
// that changes).
Pages record(const PrintSurface& surface, QString* fault);

// Empty when `pages` drawn again by write() give the same painter calls, in
// the same order, as the ones recorded; otherwise the first difference.
QString redrawFault(const Pages& pages);

// The pages drawn into a QPdfWriter written to `path` through a QSaveFile.
bool write(const Pages& pages, const QString& path);

// Pages kept in a file, for a benchmark's child process; load gives empty
// pages when the file is missing.
bool save(const QString& path, const Pages& pages);
Pages load(const QString& path);

}  // namespace RawPdf
