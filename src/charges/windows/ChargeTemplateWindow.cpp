/*
 * A top-level window that shows the ward's charge templates in a list on the left and a pane
 * holding the item grid on the right, with a draggable bar between them. Every position is worked
 * out in twips and turned into pixels by place. LoadLabSheet reads the templates from the template
 * server, adds the whole list at once and shows the first template. Pressing on the bar shows a
 * grey ghost bar, moving the mouse slides the ghost within SplitLimit of either edge, and
 * releasing lays the panes out again at the ghost's position through SizeControls. Handlers run
 * through handler, which picks guarded or skipOnError according to reportsHandlerErrors.
 */
#include "charges/windows/ChargeTemplateWindow.h"

#include "charges/ChargeTemplateRules.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/TaggedList.h"
#include "platform/Twips.h"
#include "servers/ChargeTemplates.h"
#include "servers/CreateObject.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>

#include <cmath>

// gridTop_ is the item grid's top within picLab, in twips. The tree, picLab and the grid are first
// sized by the first resize, not here.
ChargeTemplateWindow::ChargeTemplateWindow(const QString& caption, int gridTop, QWidget* parent)
    : QWidget(parent), gridTop_(gridTop)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(twipsToPixels(10155), twipsToPixels(6750));
    // Narrower than this leaves no room for both sides of the splitter.
    setMinimumWidth(twipsToPixels(3000));

    tbToolBar = new QToolBar(this);
    picTitles = new QWidget(this);
    tvTreeView = new TaggedList(this);
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setRootIsDecorated(false);
    // The bar's press, move and release events are taken over in eventFilter, which drives the
    // drag.
    imgSplitter = new QFrame(this);
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->installEventFilter(this);
    // picSplitter is the grey ghost shown only while the bar is being dragged.
    picSplitter = new QFrame(this);
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(grey);
    picSplitter->hide();
    picLab = new QWidget(this);
    vfgLabItems = new FlexGrid(picLab);
    // Each pane's title names it: its Alt letter goes to the template list or
    // to the item grid.
    lblTitle[0] = buddyLabel(QStringLiteral(" 模板名称(&M):"), tvTreeView, picTitles);
    lblTitle[1] = buddyLabel(QStringLiteral(" 明细项目(&I):"), vfgLabItems, picTitles);
    vfgLabItems->setObjectName(QStringLiteral("vfgLabItems"));

    place(tbToolBar, 0, 0, 10155, 420);
    place(picTitles, 0, 420, 10155, 315);
    place(lblTitle[0], 0, 0, 2010, 315);
    place(lblTitle[1], 2070, 0, 3210, 315);
    place(imgSplitter, 1875, 735, 150, 6000);

    // A click outside any row reaches tvTreeView_NodeClick as -1.
    connect(tvTreeView, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
        handler([&] { tvTreeView_NodeClick(at.isValid() ? at.row() : -1); });
    });
}

int ChargeTemplateWindow::twips(int pixels) { return pixelsToTwips(pixels); }

// Each twip value is rounded to the nearest whole twip. A negative width or height is clamped to
// 0, so a pane squeezed below its margins gets an empty size instead of an invalid one.
void ChargeTemplateWindow::place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixels(int(std::lround(left))), twipsToPixels(int(std::lround(top))),
                   std::max(0, twipsToPixels(int(std::lround(width)))),
                   std::max(0, twipsToPixels(int(std::lround(height)))));
}

// Runs the work through guarded when reportsHandlerErrors() is true, and through skipOnError
// otherwise.
template <class Work>
void ChargeTemplateWindow::handler(Work&& work)
{
    if (reportsHandlerErrors()) {
        guarded(work);
        return;
    }
    skipOnError(work);
}

// readByDept runs before addRows, so a throw from the callback leaves the list as it was. firstRow
// is the count before the add, so the row selected is the first new one even when the list already
// held rows. When showsEmptyFirst() is true and nothing was read, SetLabItemList is still called,
// with an empty name and tag and no row selected.
void ChargeTemplateWindow::LoadLabSheet()
{
    guarded([this] {
        auto master = CreateObjectAs<TempletMaster>(QString::fromLatin1(TempletMaster::ProgId));
        if (!master)
            throw AppError(-1, treeErrorSource(), treeNotCreatableText());
        // The rows are gathered as the templates are read and added at once.
        // A reading that fails adds none of them, as a list the server could
        // not give whole was never shown.
        TaggedRows rows;
        // Each row: templeno, name, make_dept, input_code; a Null as empty.
        master->readByDept(gSysParam.Ward_Code, [&](RowTexts row) {
            // The row count is capped at 32767; reading one more raises error 6.
            if (rows.size() >= 32767)
                throw AppError(6, treeErrorSource(), QStringLiteral("溢出"));
            // A Null column becomes empty bytes. The name is column 1, and columns 0, 2 and 3 are
            // passed in the tag's order of number, department and input code.
            const auto utf8 = [&](int c) { return row[size_t(c)] ? row[size_t(c)]->toUtf8() : QByteArray(); };
            rows.addRow(utf8(1));
            appendTag(rows.bytes(), utf8(0), utf8(2), utf8(3));
        });
        const bool any = rows.size() > 0;
        const QString firstName = any ? QString::fromUtf8(rows.name(0)) : QString();
        const QString firstTag = any ? QString::fromUtf8(rows.tag(0)) : QString();
        const int firstRow = tvTreeView->count();
        tvTreeView->addRows(std::move(rows));
        if (showsEmptyFirst() || (!firstName.isEmpty() && !firstTag.isEmpty())) {
            // The template shown is the one selected, so that what a command
            // of the tree acts on is what the nurse sees.
            if (any)
                tvTreeView->setCurrentRow(firstRow);
            SetLabItemList(firstName, firstTag);
        }
    });
}

// x is clamped to lie between SplitLimit and width − SplitLimit, and the clamped value is written
// back for the caller. With a width of 10155 and x at 2000, the item pane starts at 2040 and is
// 10155 − 2180 = 7975 wide. Each placement is wrapped on its own, so one failure does not stop the
// others.
void ChargeTemplateWindow::SizeControls(double& x)
{
    const double width = twips(this->width());
    if (x < SplitLimit)
        x = SplitLimit;
    if (x > width - SplitLimit)
        x = width - SplitLimit;
    const double treeWidth = x;
    const double labLeft = x + 40;
    const double labWidth = width - (treeWidth + 180);
    const double titlesHeight = twips(picTitles->height());
    const double treeTop = tbToolBar->isVisibleTo(this) ? titlesHeight + twips(tbToolBar->height()) : titlesHeight;
    const double treeHeight = twips(height()) - (twips(picTitles->y()) + titlesHeight);
    skipOnError([&] { place(tvTreeView, 0, treeTop, treeWidth, treeHeight); });
    skipOnError([&] { place(imgSplitter, x, treeTop, twips(imgSplitter->width()), treeHeight); });
    skipOnError([&] { place(picLab, labLeft, treeTop, labWidth, treeHeight); });
    skipOnError([&] { place(lblTitle[0], 0, 0, treeWidth, 315); });
    skipOnError([&] { place(lblTitle[1], labLeft + 20, 0, labWidth - 40, 315); });
    // A 315-twip strip is kept at the bottom for labHint only when that label exists. The grid
    // keeps its own left edge and starts at gridTop_.
    const double hintHeight = labHint ? 315 : 0;
    skipOnError([&] {
        place(vfgLabItems, twips(vfgLabItems->x()), gridTop_, twips(picLab->width()) - twips(vfgLabItems->x()),
              twips(picLab->height()) - gridTop_ - hintHeight);
    });
    if (labHint)
        skipOnError(
            [&] { place(labHint, 0, twips(picLab->height()) - hintHeight, twips(picLab->width()), hintHeight); });
}

// The width is held at 3000 twips or more. The first resize puts the bar at splitterStart_, and
// every later one keeps the bar where it is. Any exception here is swallowed.
void ChargeTemplateWindow::Form_Resize()
{
    try {
        if (twips(width()) < 3000)
            resize(twipsToPixels(3000), height());
        double x = firstResize_ ? splitterStart_ : twips(imgSplitter->x());
        firstResize_ = false;
        SizeControls(x);
    } catch (...) {
    }
}

// The toolbar and the title strip are stretched to the new width first, because SizeControls reads
// their heights and the toolbar's visibility.
void ChargeTemplateWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(tbToolBar, 0, 0, twips(width()), 420);
    place(picTitles, 0, 420, twips(width()), 315);
    Form_Resize();
}

// The ghost bar covers the bar's position at half its width and 20 twips shorter, and is raised
// above the panes.
void ChargeTemplateWindow::imgSplitter_MouseDown()
{
    handler([this] {
        picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), std::max(1, imgSplitter->width() / 2),
                                 std::max(0, imgSplitter->height() - twipsToPixels(20)));
        picSplitter->show();
        picSplitter->raise();
        SplitterDragging = true;
    });
}

// x is the mouse position relative to the bar, in twips. With the bar at 2000 and x at 30, the
// ghost goes to 2030, or to the nearest SplitLimit bound. Only the ghost moves; the panes stay
// where they are until release.
void ChargeTemplateWindow::imgSplitter_MouseMove(double x)
{
    handler([&] {
        if (!SplitterDragging)
            return;
        const double width = twips(this->width());
        const double position = twips(imgSplitter->x()) + x;
        double left = position;
        if (position < SplitLimit)
            left = SplitLimit;
        else if (position > width - SplitLimit)
            left = width - SplitLimit;
        picSplitter->move(twipsToPixels(int(std::lround(left))), picSplitter->y());
    });
}

// The panes are laid out at the ghost's left edge, which SizeControls clamps once more, and then
// the ghost is hidden.
void ChargeTemplateWindow::imgSplitter_MouseUp()
{
    handler([this] {
        double x = twips(picSplitter->x());
        SizeControls(x);
        picSplitter->hide();
        SplitterDragging = false;
    });
}

// The bar's press, move and release events are consumed here, whatever the mouse button. A move
// passes its x within the bar, converted to twips.
bool ChargeTemplateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            imgSplitter_MouseDown();
            return true;
        case QEvent::MouseMove:
            imgSplitter_MouseMove(twips(int(static_cast<QMouseEvent*>(event)->position().x())));
            return true;
        case QEvent::MouseButtonRelease:
            imgSplitter_MouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
