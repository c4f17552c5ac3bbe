/*
 * Main editing window of Pictorel: at construction it takes the clipboard's picture into P1 as the
 * working picture and keeps a copy in P2 as the unedited one. Each toolbar action passes its tool
 * name to ActiveBar21_ToolClick, which hands the tool to runTool and shows any exception as a
 * message. The mouse handlers paint freehand strokes straight into P1 and show rubber bands for
 * lines, rectangles and circles, which are painted on release. Zoom steps resample the working
 * picture to a size derived from P2. 确定 and 取消 put the edited or the unedited picture on the
 * clipboard and close the window.
 */
#include "Form2.h"

#include "PictorelDialogs.h"
#include "platform/AtomicSave.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

#include <stdexcept>

namespace pictorel {

namespace {

// Twips to pixels at the 96 dots per inch the window's measures assume.
constexpr int twips(int t) { return t / 15; }

// Thrown by runTool when opening or saving fails, and reported by ActiveBar21_ToolClick as a
// dialog.
class PictorelError : public std::runtime_error {
public:
    explicit PictorelError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A 16-pixel square of the colour with a gray 1-pixel border, used on the colour toolbar.
QIcon swatchIcon(const QColor& c)
{
    QPixmap pm(16, 16);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

} // namespace

// The 640×400 white picture used when the clipboard holds none.
QImage emptyCanvas()
{
    QImage canvas(640, 400, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// Builds the controls, then takes the clipboard's picture; wf_InitPic must follow setPicture so
// that P2 and the zoom describe the loaded picture.
Form2::Form2(PictorelDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    // Example: 9840 by 7800 twips give 656 by 520 pixels; the integer division drops any
    // remainder.
    resize(twips(9840), twips(7800));
    // Centres the window in the primary screen's available area.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto* central = new QWidget(this);
    setCentralWidget(central);
    // Resizes of the central widget re-run Layout through eventFilter.
    central->installEventFilter(this);

    PicBack = new QWidget(central);
    PicBack->setObjectName(QStringLiteral("PicBack"));
    PicBack->setAutoFillBackground(true);
    PicBack->setFocusPolicy(Qt::StrongFocus);

    P1 = new PictureBox(PicBack);
    P1->setObjectName(QStringLiteral("P1"));
    P1->setFocusPolicy(Qt::ClickFocus);

    V1 = new QScrollBar(Qt::Vertical, PicBack);
    V1->setObjectName(QStringLiteral("V1"));
    H1 = new QScrollBar(Qt::Horizontal, PicBack);
    H1->setObjectName(QStringLiteral("H1"));
    for (QScrollBar* bar : {V1, H1}) {
        bar->setPageStep(10);
        bar->setSingleStep(1);
        // The bars never keep the focus: it belongs to the picture.
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // The ranges run from 0 to the hidden part; the picture moves the other way.
    connect(H1, &QScrollBar::valueChanged, this, [this](int v) { P1->move(-v, P1->y()); });
    connect(V1, &QScrollBar::valueChanged, this, [this](int v) { P1->move(P1->x(), -v); });

    Text1 = new QLineEdit(central);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text1->setCursor(Qt::ArrowCursor);
    Text1->setFixedSize(60, 21);
    Text1->setToolTip(QStringLiteral("双击选择颜色"));
    // The filter turns a double click on the swatch into the colour chooser.
    Text1->installEventFilter(this);
    setDrawingColour(Qt::red);

    buildToolBars();

    connect(P1, &PictureBox::mouseDown, this, &Form2::P1_MouseDown);
    connect(P1, &PictureBox::mouseMove, this, [this](Qt::MouseButtons, QPointF at) { P1_MouseMove(at); });
    connect(P1, &PictureBox::mouseUp, this, &Form2::P1_MouseUp);

    // Load: the clipboard's picture becomes the working and the unedited one.
    QImage fromClipboard = QGuiApplication::clipboard()->image();
    // An empty clipboard is reported and replaced by emptyCanvas, so editing always starts with a
    // picture.
    if (fromClipboard.isNull()) {
        dialogs_.information(this, QString::fromLatin1(kProgramTitle),
                             QStringLiteral("剪贴板中没有图片，将从空白画布开始。"));
        fromClipboard = emptyCanvas();
    }
    P1->setPicture(fromClipboard);
    wf_InitPic();

    // Rubber bands and scroll bars start hidden, and Layout shows a bar only when the picture
    // exceeds the view; the mode matches the Draw action checked in buildToolBars.
    ib_Drawing = false;
    P1->Shape1.Visible = false;
    P1->Line1.Visible = false;
    V1->hide();
    H1->hide();
    is_Mode = QStringLiteral("Draw");
}

// Fills two fixed rows of toolbars from commandTools and colourTools; each action calls
// ActiveBar21_ToolClick with its tool name and is kept in actions_ under that name for toolAction.
void Form2::buildToolBars()
{
    commandBand_ = addToolBar(QStringLiteral("Band2"));
    commandBand_->setObjectName(QStringLiteral("Band2"));
    commandBand_->setMovable(false);
    commandBand_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const Tool& tool : commandTools()) {
        QAction* a = commandBand_->addAction(tool.Caption);
        a->setObjectName(tool.Name);
        // Only the four drawing tools are checkable, and selectDrawingTool keeps exactly one of
        // them checked.
        const bool drawingTool = tool.Name == QLatin1String("Line") || tool.Name == QLatin1String("Draw")
                                 || tool.Name == QLatin1String("Rect") || tool.Name == QLatin1String("Circle");
        a->setCheckable(drawingTool);
        a->setChecked(tool.Name == QLatin1String("Draw"));
        const QString name = tool.Name;
        connect(a, &QAction::triggered, this, [this, name] { ActiveBar21_ToolClick(name); });
        actions_[tool.Name] = a;
        if (tool.SeparatorAfter)
            commandBand_->addSeparator();
    }

    // The break puts the colour band on a row of its own.
    addToolBarBreak();
    colourBand_ = addToolBar(QStringLiteral("Color"));
    colourBand_->setObjectName(QStringLiteral("ColorBand"));
    colourBand_->setMovable(false);
    colourBand_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Tool& tool : colourTools()) {
        QAction* a = colourBand_->addAction(swatchIcon(colourOfValue(tool.Value)), tool.Caption);
        a->setObjectName(tool.Name);
        a->setToolTip(tool.Caption);
        const QString name = tool.Name;
        connect(a, &QAction::triggered, this, [this, name] { ActiveBar21_ToolClick(name); });
        actions_[tool.Name] = a;
    }
}

QAction* Form2::toolAction(const QString& name) const
{
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Unknown names do nothing; an exception from runTool becomes a critical message, and the window
// stays open with its picture.
void Form2::ActiveBar21_ToolClick(const QString& name)
{
    const Tool* tool = findTool(name);
    if (!tool)
        return;
    try {
        runTool(*tool);
    } catch (const std::exception& e) {
        dialogs_.critical(this, QString::fromLatin1(kProgramTitle), QString::fromStdString(e.what()));
    }
}

void Form2::runTool(const Tool& tool)
{
    // A tool outside the command category sets the drawing colour from its value.
    if (tool.Category != QLatin1String(kCommandCategory)) {
        setDrawingColour(colourOfValue(tool.Value));
        return;
    }
    const QString& c = tool.Caption;
    // An opened file replaces both the working and the unedited picture and resets the zoom to
    // actual size; a cancelled dialog, with its empty path, changes nothing.
    if (c == QStringLiteral("打开")) {
        const QString path = ShowOpen(QStringLiteral("打开"));
        if (path.isEmpty())
            return;
        QImage picture(path);
        if (picture.isNull())
            throw PictorelError(QStringLiteral("无法打开图片文件：") + path);
        P1->setPicture(picture);
        Layout();
        wf_InitPic();
    } else if (c == QStringLiteral("保存")) {
        // A cancelled save dialog gives an empty path and nothing is written; a reason from
        // savePrivately, when there is one, goes on a second line of the error.
        QString path = ShowSave(saveDialogTitle(), saveFilter(), QString());
        if (path.isEmpty())
            return;
        path = bitmapSavePath(path);
        // Written beside the file and put in its place only once whole: a
        // full disk leaves the earlier picture as it was, not half of one.
        // The picture may be a patient's: its owner's alone, never written
        // through a link at the name.
        QString why;
        if (!savePrivately(path, [&](QIODevice& file) { return P1->image().save(&file, "BMP"); }, &why))
            throw PictorelError(QStringLiteral("无法保存图片文件：") + path
                                + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    } else if (c == QStringLiteral("画直线") || c == QStringLiteral("画线条") || c == QStringLiteral("画矩形")
               || c == QStringLiteral("画圆形")) {
        selectDrawingTool(tool.Name);
    } else if (c == QStringLiteral("清除绘图")) {
        // Clearing puts back the unedited picture at its own size.
        P1->setPicture(P2);
        placeScrollBars();
    } else if (c == QStringLiteral("缩小")) {
        wf_Smaller();
    } else if (c == QStringLiteral("放大")) {
        wf_Biger();
    } else if (c == QStringLiteral("实际大小")) {
        // The picture is resampled only when the zoom differs from actual size.
        if (ii_Zoom != kActualSizeZoom) {
            ii_Zoom = kActualSizeZoom;
            wf_ResizePic();
        }
    } else if (c == QStringLiteral("确定")) {
        // 确定 hands back the working picture and 取消 the unedited one; either way the window then
        // closes.
        handBackToClipboard(HandBack::Edited);
        close();
    } else if (c == QStringLiteral("取消")) {
        handBackToClipboard(HandBack::Unedited);
        close();
    }
}

void Form2::selectDrawingTool(const QString& name)
{
    // Unchecks every drawing action except the chosen one, whose name becomes is_Mode, the value
    // the mouse handlers test.
    for (const char* n : {"Line", "Draw", "Rect", "Circle"})
        if (QAction* a = toolAction(QString::fromLatin1(n)))
            a->setChecked(name == QLatin1String(n));
    is_Mode = name;
}

void Form2::handBackToClipboard(HandBack which)
{
    // The clipboard is cleared before the new image is set; which picture went back, and the
    // picture itself, are kept in handBack_ and handedBack_.
    const QImage picture = which == HandBack::Edited ? P1->image() : P2;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
    handBack_ = which;
    handedBack_ = picture;
}

void Form2::setDrawingColour(const QColor& c)
{
    drawingColour_ = c;
    // The swatch shows the colour as its base (background) colour.
    QPalette pal = Text1->palette();
    pal.setColor(QPalette::Base, c);
    Text1->setPalette(pal);
}

void Form2::wf_InitPic()
{
    // P2 becomes the unedited picture to which zoom sizes, clearing and cancelling refer.
    P2 = P1->picture();
    ii_Zoom = kActualSizeZoom;
}

void Form2::wf_Biger()
{
    // zoomStep gives no value at the end of its steps, and the zoom then stays as it is.
    if (auto next = zoomStep(ii_Zoom, +1)) {
        ii_Zoom = *next;
        wf_ResizePic();
    }
}

void Form2::wf_Smaller()
{
    if (auto next = zoomStep(ii_Zoom, -1)) {
        ii_Zoom = *next;
        wf_ResizePic();
    }
}

void Form2::wf_ResizePic()
{
    // Each step resamples the working picture with its drawing, so steps in and
    // out accumulate, while the size always follows the unedited picture.
    P1->commitDrawing();
    const QSize size = zoomedSize(P2.size(), ii_Zoom);
    P3 = P1->picture().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    P1->setPicture(P3);
    placeScrollBars();
}

QString Form2::ShowSave(const QString& title, const FileFilter& filter, const QString& initialFolder)
{
    return dialogs_.saveFile(nullptr, title, filter, initialFolder);
}

QString Form2::ShowOpen(const QString& word)
{
    // The open dialog starts in the program's own directory.
    return dialogs_.openFile(this, openDialogTitle(word), openFilter(),
                             QCoreApplication::applicationDirPath());
}

void Form2::Text1_DblClick()
{
    if (auto c = dialogs_.chooseColour(this))
        setDrawingColour(*c);
}

void Form2::Layout()
{
    QWidget* central = centralWidget();
    // Example: with Text1 21 pixels high the swatch row is 4+21+4 = 29 pixels, so PicBack takes
    // the central width less 10 and the height less 29, never below 1 pixel, and Text1 sits 4
    // pixels below it.
    const int swatchRow = twips(60) + Text1->height() + twips(60);
    PicBack->setGeometry(0, 0, std::max(1, central->width() - twips(150)),
                         std::max(1, central->height() - swatchRow));
    placeScrollBars();
    Text1->move(0, PicBack->geometry().bottom() + 1 + twips(60));
    // laidOut_ tells showEvent that the first layout is done.
    laidOut_ = true;
}

void Form2::placeScrollBars()
{
    // Scrolling is reset to the top left first, so the picture's position and the bar values agree
    // before the new ranges are set.
    P1->move(0, 0);
    H1->setValue(0);
    V1->setValue(0);
    const int w = PicBack->width();
    const int h = PicBack->height();
    const int W = P1->width();
    const int H = P1->height();
    // Bars are 20 pixels wide; when both show, each is shortened by the other's width so they do
    // not overlap. Example: a 600×400 view with an 800×300 picture shows only H1, with range 0 to
    // 200.
    constexpr int bar = 20;
    if (W > w && H > h) {
        V1->setGeometry(w - bar, 0, bar, h - bar);
        H1->setGeometry(0, h - bar, w - bar, bar);
        V1->setRange(0, H - h);
        H1->setRange(0, W - w);
        V1->show();
        H1->show();
    } else if (W > w) {
        H1->setGeometry(0, h - bar, w, bar);
        H1->setRange(0, W - w);
        H1->show();
        V1->hide();
    } else if (H > h) {
        V1->setGeometry(w - bar, 0, bar, h);
        V1->setRange(0, H - h);
        V1->show();
        H1->hide();
    } else {
        V1->hide();
        H1->hide();
    }
    // Raised so the picture, a sibling beneath them, never covers the bars.
    V1->raise();
    H1->raise();
}

void Form2::P1_MouseDown(Qt::MouseButton, QPointF at)
{
    // Every press starts a drag whatever the mode; move and release act only while ib_Drawing
    // holds.
    ib_Drawing = true;
    il_LastX = qRound(at.x());
    il_LastY = qRound(at.y());
    const QPoint p(il_LastX, il_LastY);
    if (is_Mode == QLatin1String("Rect") || is_Mode == QLatin1String("Circle")) {
        P1->Shape1.Color = drawingColour_;
        P1->Shape1.Box = QRect(p, QSize(1, 1));
        P1->Shape1.Shape = is_Mode == QLatin1String("Rect") ? RubberShape::Rectangle : RubberShape::Oval;
        P1->Shape1.Visible = true;
        P1->Line1.Visible = false;
        // The press point is kept as "x:y" in Shape1.Tag, and tagPoint reads it back during the
        // drag.
        P1->Shape1.Tag = QString::number(p.x()) + QLatin1Char(':') + QString::number(p.y());
    } else if (is_Mode == QLatin1String("Line")) {
        P1->Shape1.Visible = false;
        P1->Line1.BorderColor = drawingColour_;
        P1->Line1.From = p;
        P1->Line1.To = p;
        P1->Line1.Visible = true;
    } else {
        P1->Shape1.Visible = false;
        P1->Line1.Visible = false;
    }
    P1->rubberBandsChanged();
}

// Parses "x:y"; anything that does not split into exactly two parts gives (0,0).
static QPoint tagPoint(const QString& tag)
{
    const QStringList parts = tag.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return {};
    return QPoint(parts[0].toInt(), parts[1].toInt());
}

void Form2::P1_MouseMove(QPointF at)
{
    if (!ib_Drawing)
        return;
    const QPoint p(qRound(at.x()), qRound(at.y()));
    // Freehand mode paints each segment from the last point straight into the picture.
    if (is_Mode == QLatin1String("Draw")) {
        P1->drawLine(QPoint(il_LastX, il_LastY), p, drawingColour_);
        il_LastX = p.x();
        il_LastY = p.y();
    } else if (is_Mode == QLatin1String("Line")) {
        P1->Line1.To = p;
    } else if (is_Mode == QLatin1String("Rect") || is_Mode == QLatin1String("Circle")) {
        const QPoint p0 = tagPoint(P1->Shape1.Tag);
        // The box spans the press point and the current point in either direction: pressed at
        // (10,20) and moved to (4,30), it starts at x 4, y 20 and is 6 wide and 10 high.
        P1->Shape1.Box = QRect(std::min(p0.x(), p.x()), std::min(p0.y(), p.y()), std::abs(p.x() - p0.x()),
                               std::abs(p.y() - p0.y()));
    }
    P1->rubberBandsChanged();
}

void Form2::P1_MouseUp(Qt::MouseButton, QPointF at)
{
    if (!ib_Drawing)
        return;
    ib_Drawing = false;
    P1->Shape1.Visible = false;
    P1->Line1.Visible = false;
    const QPoint p(qRound(at.x()), qRound(at.y()));
    // Release hides the rubber bands and paints the shape: the rectangle from the press point to
    // the release point, the line from its start to the release point, and the circle inside the
    // box the last move left.
    if (is_Mode == QLatin1String("Rect"))
        P1->fillBox(tagPoint(P1->Shape1.Tag), p, drawingColour_);
    else if (is_Mode == QLatin1String("Line"))
        P1->drawLine(P1->Line1.From, p, drawingColour_);
    else if (is_Mode == QLatin1String("Circle"))
        P1->fillEllipse(P1->Shape1.Box, drawingColour_);
    P1->rubberBandsChanged();
}

void Form2::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first showing lays out; later size changes arrive through the resize filter.
    if (!laidOut_)
        Layout();
}

bool Form2::eventFilter(QObject* watched, QEvent* e)
{
    // A double click on Text1 is consumed, while the resize still goes on to QMainWindow's filter.
    if (watched == centralWidget() && e->type() == QEvent::Resize)
        Layout();
    else if (watched == Text1 && e->type() == QEvent::MouseButtonDblClick) {
        Text1_DblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace pictorel
