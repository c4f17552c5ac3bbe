#include "charges/windows/ChargeTemplateWindow.h"

#include "charges/ChargeTemplateRules.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"
#include "servers/ChargeTemplates.h"
#include "servers/CreateObject.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>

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
    lblTitle[0] = new QLabel(QStringLiteral(" 模板名称:"), picTitles);
    lblTitle[1] = new QLabel(QStringLiteral(" 明细项目:"), picTitles);
    tvTreeView = new QTreeWidget(this);
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setRootIsDecorated(false);
    tvTreeView->setColumnCount(1);
    imgSplitter = new QFrame(this);
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = new QFrame(this);
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(grey);
    picSplitter->hide();
    picLab = new QWidget(this);
    vfgLabItems = new FlexGrid(picLab);
    vfgLabItems->setObjectName(QStringLiteral("vfgLabItems"));

    place(tbToolBar, 0, 0, 10155, 420);
    place(picTitles, 0, 420, 10155, 315);
    place(lblTitle[0], 0, 0, 2010, 315);
    place(lblTitle[1], 2070, 0, 3210, 315);
    place(imgSplitter, 1875, 735, 150, 6000);

    connect(tvTreeView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { handler([&] { tvTreeView_NodeClick(node); }); });
}

int ChargeTemplateWindow::twips(int pixels) { return pixelsToTwips(pixels); }

void ChargeTemplateWindow::place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixels(int(std::lround(left))), twipsToPixels(int(std::lround(top))),
                   std::max(0, twipsToPixels(int(std::lround(width)))),
                   std::max(0, twipsToPixels(int(std::lround(height)))));
}

template <class Work>
void ChargeTemplateWindow::handler(Work&& work)
{
    if (reportsHandlerErrors()) {
        guarded(work);
        return;
    }
    try {
        work();
    } catch (...) {
    }
}

namespace {

// A template's node. A ward lists hundreds of templates, each a node made
// (and freed) at every load: its name and tag are members, read and written
// as the item's text and UserRole data, and its column list is shared with
// one blank node instead of made for each.
class TemplateNode final : public QTreeWidgetItem
{
public:
    TemplateNode(QString name, QString tag) : QTreeWidgetItem(blank()), name_(std::move(name)), tag_(std::move(tag))
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return name_;
        if (column == 0 && role == Qt::UserRole)
            return tag_;
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            // As an item's own text: the same name again tells no view.
            QString name = value.toString();
            if (name == name_)
                return;
            name_ = std::move(name);
            emitDataChanged();
            return;
        }
        if (column == 0 && role == Qt::UserRole) {
            tag_ = value.toString();
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }
    QTreeWidgetItem* clone() const override { return new TemplateNode(name_, tag_); }

private:
    // An item of one column, whose lists a copy shares.
    static const QTreeWidgetItem& blank()
    {
        static const QTreeWidgetItem item(QStringList{QString()});
        return item;
    }

    QString name_;
    QString tag_;
};

}  // namespace

QString ChargeTemplateWindow::nodeTag(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

void ChargeTemplateWindow::LoadLabSheet()
{
    guarded([this] {
        auto master = CreateObjectAs<TempletMaster>(QString::fromLatin1(TempletMaster::ProgId));
        if (!master)
            throw AppError(-1, treeErrorSource(), treeNotCreatableText());
        QString firstName;
        QString firstTag;
        // The nodes are made whole as the templates are read and added at
        // once: a node added to the tree first tells the view of every change
        // made to it after. A reading that fails adds none of them, as a
        // list the server could not give whole was never shown.
        QList<QTreeWidgetItem*> nodes;
        try {
            // Each row: templeno, name, make_dept, input_code.
            master->readByDept(gSysParam.Ward_Code, [&](const QByteArrayView* row) {
                if (nodes.size() >= 32767)
                    throw AppError(6, treeErrorSource(), QStringLiteral("溢出"));
                const QString nodeName = QString::fromUtf8(row[1]);
                const QString tag = tagOf(row[0], row[2], row[3]);
                nodes << new TemplateNode(nodeName, tag);
                if (nodes.size() == 1) {
                    firstName = nodeName;
                    firstTag = tag;
                }
            });
        } catch (...) {
            qDeleteAll(nodes);
            throw;
        }
        tvTreeView->addTopLevelItems(nodes);
        QTreeWidgetItem* firstNode = nodes.isEmpty() ? nullptr : nodes.first();
        if (showsEmptyFirst() || (!firstName.isEmpty() && !firstTag.isEmpty())) {
            // The template shown is the one selected, so that what a command
            // of the tree acts on is what the nurse sees.
            if (firstNode)
                tvTreeView->setCurrentItem(firstNode);
            SetLabItemList(firstName, firstTag);
        }
    });
}

void ChargeTemplateWindow::SizeControls(double& x)
{
    const double width = twips(this->width());
    const auto step = [](auto&& statement) {
        try {
            statement();
        } catch (...) {
        }
    };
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
    step([&] { place(tvTreeView, 0, treeTop, treeWidth, treeHeight); });
    step([&] { place(imgSplitter, x, treeTop, twips(imgSplitter->width()), treeHeight); });
    step([&] { place(picLab, labLeft, treeTop, labWidth, treeHeight); });
    step([&] { place(lblTitle[0], 0, 0, treeWidth, 315); });
    step([&] { place(lblTitle[1], labLeft + 20, 0, labWidth - 40, 315); });
    step([&] {
        place(vfgLabItems, twips(vfgLabItems->x()), gridTop_, twips(picLab->width()) - twips(vfgLabItems->x()),
              twips(picLab->height()) - gridTop_);
    });
}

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

void ChargeTemplateWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(tbToolBar, 0, 0, twips(width()), 420);
    place(picTitles, 0, 420, twips(width()), 315);
    Form_Resize();
}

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

void ChargeTemplateWindow::imgSplitter_MouseUp()
{
    handler([this] {
        double x = twips(picSplitter->x());
        SizeControls(x);
        picSplitter->hide();
        SplitterDragging = false;
    });
}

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
