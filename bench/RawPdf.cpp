/*
 * Records what a PrintSurface's pages draw, replays the recording onto any painter, and writes it
 * to PDF or saves and loads it. record paints each page through a Recorder engine on a
 * RecordingDevice sized like the PDF writer's page, so Qt lays text out as it does for the PDF;
 * anything the replay cannot reproduce sets a fault, and record then returns no pages. redrawFault
 * replays a recording into a second Recorder and compares it item by item. write replays onto a
 * QPdfWriter, and save and load stream the structure with QDataStream. Pens, brushes, fonts and
 * clips are stored once in shared palettes, and items refer to them by index.
 */
#include "RawPdf.h"

#include "platform/PrintSurface.h"

#include <QDataStream>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextItem>
#include <functional>
#include <optional>

namespace RawPdf {
namespace {

// The program's PDF export writes at this resolution, and pages hold twips.
constexpr int kResolution = 1200;
// 1440 twips make an inch, so renderPage below is scaled by 1200 / 1440, about 0.833 device pixels
// per twip.
constexpr double kTwipsPerInch = 1440;

// Equal values share one entry: with palette {A, B}, B gives 1, and a new C is appended and gives
// 2. The search is linear in the palette's size.
template <class T>
int indexIn(std::vector<T>& palette, const T& value)
{
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == value)
            return int(i);
    palette.push_back(value);
    return int(palette.size() - 1);
}

// Takes down what a painter was asked to draw, as it reaches the device:
// texts laid out into runs at their baselines, lines and rectangles in the
// painter's own coordinates (the engine takes every transform itself).
class Recorder final : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating anything, so each call arrives here as
    // the primitive and state it was given.
    Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // Both pointers must be set before painting: pages owns the palettes every item indexes, and
    // page receives the items. record and redrawFault move page along as each page starts.
    Pages* pages = nullptr;
    Page* page = nullptr;
    QString fault;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Mirrors into members the painter state the replay can reproduce; any other state that leaves
    // its default is noted as a fault.
    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags f = s.state();
        if (f & DirtyPen)
            pen_ = s.pen();
        if (f & DirtyBrush)
            brush_ = s.brush();
        if (f & DirtyTransform)
            transform_ = s.transform();
        if (f & DirtyHints)
            hints_ = s.renderHints();
        // A text too wide for its box is clipped to it; the painter tells
        // the clip and when it is on, and restores it off again.
        if (f & (DirtyClipRegion | DirtyClipPath)) {
            QPainterPath path;
            if (f & DirtyClipPath)
                path = s.clipPath();
            else
                path.addRegion(s.clipRegion());
            // NoClip drops the clip. Replace, or Intersect while no clip is on, keeps the path as
            // it is, because intersecting with nothing is the path itself. Intersecting an active
            // clip would need the two combined, so it is noted instead.
            const Qt::ClipOperation op = s.clipOperation();
            if (op == Qt::NoClip)
                clip_.reset();
            else if (op == Qt::ReplaceClip || (op == Qt::IntersectClip && !clipOn_))
                clip_ = path;
            else
                note(QStringLiteral("a clip within a clip"));
        }
        // Read after the clip path is taken, so a new clip applies to items only when the painter
        // also says clipping is on.
        if (f & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath))
            clipOn_ = s.isClipEnabled();
        if ((f & DirtyOpacity) && s.opacity() != 1)
            note(QStringLiteral("an opacity"));
        if ((f & DirtyBackgroundMode) && s.backgroundMode() != Qt::TransparentMode)
            note(QStringLiteral("an opaque background"));
        if ((f & DirtyCompositionMode) && s.compositionMode() != QPainter::CompositionMode_SourceOver)
            note(QStringLiteral("a composition mode"));
    }

    // The text is kept as a string at its baseline with its font; the replay lays it out again
    // through drawText, and redrawFault checks that the result is the same.
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        Item item;
        item.kind = Item::Text;
        item.at = p;
        item.text = ti.text();
        item.font = indexIn(pages->fonts, ti.font());
        item.brush = -1;  // a text is drawn with the pen alone
        add(std::move(item));
    }
    void drawLines(const QLineF* lines, int n) override
    {
        for (int i = 0; i < n; ++i) {
            Item item;
            item.kind = Item::Line;
            item.line = lines[i];
            add(std::move(item));
        }
    }
    // Integer lines and rectangles are recorded through the float overloads, so an item compares
    // equal whichever overload the painter used.
    void drawLines(const QLine* lines, int n) override
    {
        for (int i = 0; i < n; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }
    void drawRects(const QRectF* rects, int n) override
    {
        for (int i = 0; i < n; ++i) {
            Item item;
            item.kind = Item::Rect;
            item.rect = rects[i];
            add(std::move(item));
        }
    }
    void drawRects(const QRect* rects, int n) override
    {
        for (int i = 0; i < n; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    // Any other primitive is not recorded: it sets a fault, so record returns no pages instead of
    // pages missing part of the drawing.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { note(QStringLiteral("a picture")); }
    void drawPath(const QPainterPath&) override { note(QStringLiteral("a path")); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { note(QStringLiteral("a polygon")); }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { note(QStringLiteral("a polygon")); }
    void drawPoints(const QPointF*, int) override { note(QStringLiteral("points")); }
    void drawPoints(const QPoint*, int) override { note(QStringLiteral("points")); }
    void drawEllipse(const QRectF&) override { note(QStringLiteral("an ellipse")); }
    void drawEllipse(const QRect&) override { note(QStringLiteral("an ellipse")); }

private:
    // Only the first fault is kept; e.g. a page that draws a picture and then a path reports "a
    // page draws a picture".
    void note(const QString& what)
    {
        if (fault.isEmpty())
            fault = QStringLiteral("a page draws %1").arg(what);
    }

    void add(Item item)
    {
        // The item takes the current pen, the clip only while clipping is on, and a brush unless
        // it is text; if the clip is off, item.clip stays at its default.
        item.pen = indexIn(pages->pens, pen_);
        if (clipOn_ && clip_)
            item.clip = indexIn(pages->clips, *clip_);
        if (item.kind != Item::Text)
            item.brush = indexIn(pages->brushes, brush_);
        // The replay sets one transform and one set of hints a page.
        if (page->items.empty()) {
            // The first item fixes the page's transform and hints; e.g. a later item drawn after a
            // translate makes the recording fail.
            page->transform = transform_;
            page->hints = hints_;
        } else if (page->transform != transform_ || page->hints != hints_) {
            note(QStringLiteral("with a changing transform or hints"));
        }
        page->items.push_back(std::move(item));
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    QPainter::RenderHints hints_;
    std::optional<QPainterPath> clip_;
    bool clipOn_ = false;
};

// A page-sized device of the PDF writer's resolution, so that Qt lays the
// texts out for the recorder as it does for the PDF engine.
class RecordingDevice final : public QPaintDevice
{
public:
    explicit RecordingDevice(Recorder& engine) : engine_(&engine) {}

    // Page.points is kept in portrait order, so a landscape page swaps it back and the device is
    // as wide as the printed page.
    void setPage(const Page& page)
    {
        widthPoints_ = page.landscape ? page.points.height() : page.points.width();
        heightPoints_ = page.landscape ? page.points.width() : page.points.height();
    }
    QPaintEngine* paintEngine() const override { return engine_; }

protected:
    // Sizes follow from points at 1200 dpi: a width of 595 points gives round(595 * 1200 / 72) =
    // 9917 pixels and round(595 * 25.4 / 72) = 210 mm.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return qRound(widthPoints_ * kResolution / 72);
        case PdmHeight:
            return qRound(heightPoints_ * kResolution / 72);
        case PdmWidthMM:
            return qRound(widthPoints_ * 25.4 / 72);
        case PdmHeightMM:
            return qRound(heightPoints_ * 25.4 / 72);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kResolution;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    Recorder* engine_;
    double widthPoints_ = 0, heightPoints_ = 0;
};

// ExactMatch keeps the recorded size instead of snapping it to a nearby standard one; with zero
// margins the painter's origin is the page corner, as it was when recording.
QPageLayout layoutOf(const Page& page)
{
    return QPageLayout(QPageSize(page.points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// The pages drawn on an active painter; nextPage is called before every
// page after the first and returns false when the device refused it.
bool draw(const Pages& pages, QPainter& painter, const std::function<bool(const Page&)>& nextPage)
{
    // The palette indices last set on the painter, so a pen, brush, font or clip is changed only
    // when an item differs from the one before it. Item pens are never negative, so the first item
    // always sets its pen.
    int pen = -1, brush = -1, font = -1, clip = -1;
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        const Page& page = pages.pages[p];
        if (p > 0 && !nextPage(page))
            return false;
        painter.setTransform(page.transform);
        // Every hint is cleared first, so the painter ends with exactly the page's hints rather
        // than those of the previous page.
        painter.setRenderHints(~page.hints, false);
        painter.setRenderHints(page.hints, true);
        for (const Item& item : page.items) {
            if (item.clip != clip) {
                if (item.clip < 0)
                    painter.setClipping(false);
                else
                    painter.setClipPath(pages.clips[size_t(item.clip)]);
                clip = item.clip;
            }
            if (item.pen != pen)
                painter.setPen(pages.pens[size_t(pen = item.pen)]);
            if (item.kind == Item::Text) {
                if (item.font != font)
                    painter.setFont(pages.fonts[size_t(font = item.font)]);
                painter.drawText(item.at, item.text);
                continue;
            }
            if (item.brush != brush)
                painter.setBrush(pages.brushes[size_t(brush = item.brush)]);
            if (item.kind == Item::Line)
                painter.drawLine(item.line);
            else
                painter.drawRect(item.rect);
        }
    }
    return true;
}

template <class T>
const T* at(const std::vector<T>& palette, int i)
{
    // An index of -1, or one past the end, gives nullptr instead of an out-of-range read.
    return i >= 0 && size_t(i) < palette.size() ? &palette[size_t(i)] : nullptr;
}

template <class T>
bool same(const std::vector<T>& a, int i, const std::vector<T>& b, int j)
{
    const T* x = at(a, i);
    const T* y = at(b, j);
    // Entries are compared by value, not by index, because the second recording builds its own
    // palettes. Two missing entries count as equal, e.g. the -1 brush of a text in both
    // recordings; a single missing entry counts as different.
    return x && y ? *x == *y : x == y;
}

QString describe(const Item& item)
{
    switch (item.kind) {
    case Item::Text:
        return QStringLiteral("text \"%1\" at (%2, %3)").arg(item.text).arg(item.at.x()).arg(item.at.y());
    case Item::Line:
        return QStringLiteral("a line from (%1, %2)").arg(item.line.x1()).arg(item.line.y1());
    case Item::Rect:
        return QStringLiteral("a rectangle at (%1, %2)").arg(item.rect.x()).arg(item.rect.y());
    }
    return {};
}

}  // namespace

// Surface pages are numbered from 1. Each page gets its own QPainter, so painting on the device
// begins and ends once per page, after the page and the device's size are set.
Pages record(const PrintSurface& surface, QString* fault)
{
    Pages out;
    out.resolution = kResolution;
    out.pages.reserve(size_t(surface.PageCount()));
    Recorder recorder;
    recorder.pages = &out;
    RecordingDevice device(recorder);
    for (int p = 1; p <= surface.PageCount(); ++p) {
        const PrintPage& printed = surface.page(p);
        Page page;
        // Twips become points by dividing by 20: an 11906 × 16838 twip page gives 595.3 × 841.9
        // points. A wider-than-tall page is marked landscape and its points stored swapped.
        page.landscape = printed.width > printed.height;
        page.points = page.landscape ? QSizeF(printed.height / 20.0, printed.width / 20.0)
                                     : QSizeF(printed.width / 20.0, printed.height / 20.0);
        out.pages.push_back(std::move(page));
        recorder.page = &out.pages.back();
        device.setPage(out.pages.back());
        QPainter painter(&device);
        surface.renderPage(painter, p, kResolution / kTwipsPerInch);
    }
    if (fault)
        *fault = recorder.fault;
    // On any fault the whole recording is discarded; the caller gets empty pages and the message
    // through fault.
    return recorder.fault.isEmpty() ? out : Pages{};
}

// The recording is replayed into a fresh recorder, and start both opens the first page and serves
// as nextPage, giving each page a blank copy of the same size and orientation. The first
// difference found is returned, e.g. "page 2: 40 items drawn again as 39"; an empty result means
// the replay draws the same.
QString redrawFault(const Pages& pages)
{
    if (pages.empty())
        return QStringLiteral("no pages");
    Pages again;
    again.resolution = pages.resolution;
    again.pages.reserve(pages.pages.size());
    Recorder recorder;
    recorder.pages = &again;
    RecordingDevice device(recorder);
    const auto start = [&](const Page& page) {
        Page blank = page;
        blank.items.clear();
        again.pages.push_back(std::move(blank));
        recorder.page = &again.pages.back();
        device.setPage(page);
        return true;
    };
    // The first page is opened before the painter begins, because draw calls nextPage only for the
    // pages after the first.
    start(pages.pages.front());
    {
        QPainter painter(&device);
        draw(pages, painter, start);
    }
    if (!recorder.fault.isEmpty())
        return recorder.fault;
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        const Page& a = pages.pages[p];
        const Page& b = again.pages[p];
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        if (a.transform != b.transform || a.hints != b.hints)
            return where + QStringLiteral("another transform or other hints");
        if (a.items.size() != b.items.size())
            return where + QStringLiteral("%1 items drawn again as %2").arg(a.items.size()).arg(b.items.size());
        for (size_t i = 0; i < a.items.size(); ++i) {
            const Item& x = a.items[i];
            const Item& y = b.items[i];
            if (x.kind != y.kind || x.at != y.at || x.text != y.text || x.line != y.line || x.rect != y.rect)
                return where + describe(x) + QStringLiteral(" drawn again as ") + describe(y);
            if (!same(pages.pens, x.pen, again.pens, y.pen) || !same(pages.brushes, x.brush, again.brushes, y.brush) ||
                (x.kind == Item::Text && !same(pages.fonts, x.font, again.fonts, y.font)) ||
                !same(pages.clips, x.clip, again.clips, y.clip))
                return where + describe(x) + QStringLiteral(" drawn again with another pen, brush, font or clip");
        }
    }
    return {};
}

// QSaveFile writes to a temporary file, and commit replaces the target only when every step
// succeeded; an early return leaves an existing file unchanged. The writer lives in the inner
// block so the PDF is finished before the commit.
bool write(const Pages& pages, const QString& path)
{
    if (pages.empty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(pages.resolution);
        writer.setCreator(QStringLiteral("Nuvarel"));
        // The first page's layout is set before the painter begins; each later page gets its own
        // layout in the callback, before newPage.
        writer.setPageLayout(layoutOf(pages.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        const bool drawn = draw(pages, painter, [&writer](const Page& page) {
            writer.setPageLayout(layoutOf(page));
            return writer.newPage();
        });
        if (!painter.end() || !drawn)
            return false;
    }
    return file.commit();
}

// Writes the resolution, then each palette after its count, then each page with its items; load
// reads in exactly this order. The stream version is fixed so that the two agree.
bool save(const QString& path, const Pages& pages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << qint32(pages.resolution) << qint32(pages.pens.size());
    for (const QPen& pen : pages.pens)
        out << pen;
    out << qint32(pages.brushes.size());
    for (const QBrush& brush : pages.brushes)
        out << brush;
    out << qint32(pages.fonts.size());
    for (const QFont& font : pages.fonts)
        out << font;
    out << qint32(pages.clips.size());
    for (const QPainterPath& clip : pages.clips)
        out << clip;
    out << qint32(pages.pages.size());
    for (const Page& page : pages.pages) {
        out << page.points << page.landscape << page.transform << qint32(page.hints.toInt())
            << qint32(page.items.size());
        for (const Item& item : page.items)
            out << qint32(item.kind) << qint32(item.pen) << qint32(item.brush) << qint32(item.font) << qint32(item.clip)
                << item.at
                << item.text << item.line << item.rect;
    }
    return out.status() == QDataStream::Ok;
}

// Negative counts are taken as zero; any stream error, such as a truncated file, returns empty
// pages rather than a partial recording.
Pages load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    Pages pages;
    qint32 resolution = 0, n = 0;
    in >> resolution >> n;
    pages.resolution = resolution;
    pages.pens.resize(size_t(std::max(0, n)));
    for (QPen& pen : pages.pens)
        in >> pen;
    in >> n;
    pages.brushes.resize(size_t(std::max(0, n)));
    for (QBrush& brush : pages.brushes)
        in >> brush;
    in >> n;
    pages.fonts.resize(size_t(std::max(0, n)));
    for (QFont& font : pages.fonts)
        in >> font;
    in >> n;
    pages.clips.resize(size_t(std::max(0, n)));
    for (QPainterPath& clip : pages.clips)
        in >> clip;
    in >> n;
    pages.pages.resize(size_t(std::max(0, n)));
    for (Page& page : pages.pages) {
        qint32 hints = 0, items = 0;
        in >> page.points >> page.landscape >> page.transform >> hints >> items;
        page.hints = QPainter::RenderHints::fromInt(hints);
        page.items.resize(size_t(std::max(0, items)));
        for (Item& item : page.items) {
            qint32 kind = 0, pen = 0, brush = 0, font = 0, clip = 0;
            in >> kind >> pen >> brush >> font >> clip >> item.at >> item.text >> item.line >> item.rect;
            item.clip = clip;
            item.kind = Item::Kind(kind);
            item.pen = pen;
            item.brush = brush;
            item.font = font;
        }
    }
    return in.status() == QDataStream::Ok ? pages : Pages{};
}

}  // namespace RawPdf
