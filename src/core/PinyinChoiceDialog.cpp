#include "core/PinyinChoiceDialog.h"
#include "core/ErrorReporter.h"
#include "platform/DialogParts.h"

#include <QAbstractTableModel>
#include <QBackingStore>
#include <QPointer>
#include <QWindow>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace {

// Milliseconds from the first paint to the reading of the rest.
constexpr int kPauseAfterPaint = 20;

// The entries as three read-only text columns. A long list comes before all
// its rows are read: the model reads the rest (when the list has been
// painted, or the user moves past what it holds) and announces what that
// added, an entry that is the typed text itself among the first ones.
class EntryModel final : public QAbstractTableModel
{
public:
    EntryModel(PinyinLookup::Entries entries, QObject* parent)
        : QAbstractTableModel(parent), entries_(std::move(entries)), exact_(entries_->exactCount()),
          rest_(entries_->size() - exact_)
    {
    }

    // Another lookup's entries in place of these, which are let go.
    void setEntries(PinyinLookup::Entries entries)
    {
        beginResetModel();
        entries_ = std::move(entries);
        exact_ = entries_->exactCount();
        rest_ = entries_->size() - exact_;
        endResetModel();
    }
    bool empty() const { return entries_->empty(); }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(exact_ + rest_);
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.column() > 2)
            return {};
        // Made for the rows painted: a long list's others are never converted.
        const size_t row = size_t(index.row());
        return entries_->text(row < exact_ ? row : entries_->exactCount() + (row - exact_), index.column());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList captions = {QStringLiteral("编码"), QStringLiteral("名称"),
                                             QStringLiteral("输入码")};
        return captions.value(section);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

    // (Not the view's fetchMore, which a view also calls while it is laid
    // out, before its first paint.)
    void readRest()
    {
        read([this] { entries_->readAll(); });
    }
    // Until `rows` rows are listed or all are.
    void fill(size_t rows)
    {
        read([this, rows] { entries_->fill(rows); });
    }
    bool complete() const { return entries_->complete(); }

private:
    void read(const std::function<void()>& reading)
    {
        try {
            reading();
        } catch (...) {
            // The list keeps what was read; the reading is over.
            ShowError(currentError());
        }
        const size_t exact = entries_->exactCount();
        const size_t rest = entries_->size() - exact;
        if (exact > exact_) {
            beginInsertRows(QModelIndex(), int(exact_), int(exact) - 1);
            exact_ = exact;
            endInsertRows();
        }
        if (rest > rest_) {
            beginInsertRows(QModelIndex(), int(exact + rest_), int(exact + rest) - 1);
            rest_ = rest;
            endInsertRows();
        }
    }

    // Shared: the caller may let go of its list before the dialog ends.
    PinyinLookup::Entries entries_;
    // The entries announced: the first exact_ of the list, then rest_ of its others.
    size_t exact_;
    size_t rest_;
};

PinyinLookup::Entries noEntries()
{
    static const PinyinLookup::Entries none(std::make_shared<const PinyinLookup::EntryList>());
    return none;
}

const QString kKeptName = QStringLiteral("pinyinPickList");

// Waits for the first paint of the window a widget is in, then makes the
// window's pick list ready at the next pass of the event loop.
class PickListPreparation final : public QObject
{
public:
    explicit PickListPreparation(QWidget* widget) : QObject(widget), widget_(widget)
    {
        widget->installEventFilter(this);
        if (widget->isVisible())
            watchExposure();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Show)
            watchExposure();
        else if (watched == exposed_ && event->type() == QEvent::Expose)
            // The window paints as this event is handled: the preparation
            // comes after it.
            prepareSoon();
        return false;
    }

private:
    void watchExposure()
    {
        if (exposed_ || pending_)
            return;
        QWindow* shown = widget_->window()->windowHandle();
        if (!shown || shown->isExposed()) {
            prepareSoon();
            return;
        }
        exposed_ = shown;
        shown->installEventFilter(this);
    }

    void prepareSoon()
    {
        if (pending_)
            return;
        pending_ = true;
        widget_->removeEventFilter(this);
        if (exposed_)
            exposed_->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            QWidget* window = widget_->window();
            if (!PinyinChoiceDialog::keptBy(window))
                PinyinChoiceDialog::of(window).prepareHidden();
            deleteLater();
        });
    }

    QWidget* widget_;
    QPointer<QWindow> exposed_;
    bool pending_ = false;
};

} // namespace

PinyinChoiceDialog::PinyinChoiceDialog(const QString& title, PinyinLookup::Entries entries, QWidget* parent)
    : QDialog(parent)
{
    lvwItems = new QTreeView(this);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    lvwItems->setRootIsDecorated(false);
    lvwItems->setItemsExpandable(false);
    lvwItems->setUniformRowHeights(true);
    lvwItems->setAllColumnsShowFocus(true);
    lvwItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* model = new EntryModel(noEntries(), lvwItems);
    model_ = model;
    lvwItems->setModel(model);
    // Columns sized from the rows in view, so that a long list opens as fast
    // as a short one.
    lvwItems->header()->setResizeContentsPrecision(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the list reaches the dialog's default button; a double click
    // is the mouse's way of saying the same.
    connect(lvwItems, &QTreeView::doubleClicked, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvwItems);
    layout->addWidget(buttons);
    resize(480, 320);
    makeFixedSizeDialog(this);

    // The rest of a long list is read once the first screenful is painted
    // and the display has had a moment to show it.
    reading_ = new QTimer(this);
    reading_->setSingleShot(true);
    connect(reading_, &QTimer::timeout, this, [model] { model->readRest(); });
    // The scroll bar pulled to its end reaches the rows after it.
    connect(lvwItems->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, model](int value) {
        if (value == lvwItems->verticalScrollBar()->maximum() && !model->complete())
            model->readRest();
    });
    lvwItems->viewport()->installEventFilter(this);
    lvwItems->installEventFilter(this);

    offer(title, std::move(entries));
}

PinyinChoiceDialog* PinyinChoiceDialog::keptBy(QWidget* window)
{
    return window->findChild<PinyinChoiceDialog*>(kKeptName, Qt::FindDirectChildrenOnly);
}

PinyinChoiceDialog& PinyinChoiceDialog::of(QWidget* window)
{
    if (PinyinChoiceDialog* kept = keptBy(window))
        return *kept;
    auto* made = new PinyinChoiceDialog(QString(), noEntries(), window);
    made->setObjectName(kKeptName);
    return *made;
}

void PinyinChoiceDialog::offer(const QString& title, PinyinLookup::Entries entries)
{
    setWindowTitle(title);
    reading_->stop();
    reading_->setInterval(kPauseAfterPaint);
    // Back to the top while the old rows are still there: a scroll bar
    // moved later would be at its end under the new list's first layout and
    // read its rows before they are painted.
    lvwItems->verticalScrollBar()->setValue(0);
    lvwItems->horizontalScrollBar()->setValue(0);
    auto* model = static_cast<EntryModel*>(model_);
    model->setEntries(std::move(entries));
    if (!model->empty())
        lvwItems->setCurrentIndex(model->index(0, 0));
    lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);
    lvwItems->setFocus();
}

void PinyinChoiceDialog::releaseEntries()
{
    reading_->stop();
    static_cast<EntryModel*>(model_)->setEntries(noEntries());
}

void PinyinChoiceDialog::prepareHidden()
{
    if (isVisible())
        return;
    winId();
    ensurePolished();
    layout()->activate();
    // One row with the texts a lookup lists (Chinese among them), painted
    // where the first show paints: its fonts, the view's and the buttons'
    // first paint, and the backing store's pages are all met here.
    const QString title = windowTitle();
    offer(title, PinyinLookup::Entries(std::make_shared<const std::vector<PinyinLookup::Entry>>(
                     std::vector<PinyinLookup::Entry>{{QStringLiteral("0"), QStringLiteral("项目名称"),
                                                       QStringLiteral("XMMC"), {}}})));
    if (QBackingStore* store = backingStore()) {
        const QRect all = rect();
        store->resize(size());
        store->beginPaint(all);
        render(store->paintDevice(), QPoint(), all, RenderFlags(DrawWindowBackground | DrawChildren));
        store->endPaint();
    }
    releaseEntries();
    setWindowTitle(title);
}

bool PinyinChoiceDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* model = static_cast<EntryModel*>(model_);
    if (watched == lvwItems->viewport() && event->type() == QEvent::Paint && !reading_->isActive()
        && !model->complete())
        reading_->start();
    if (watched == lvwItems && event->type() == QEvent::KeyPress && !model->complete()) {
        // Keys that move down the list reach rows not read yet: End the
        // last, a page or a row the ones past the screen.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_End)
            readAllEntries();
        else if (key == Qt::Key_PageDown || key == Qt::Key_Down)
            model->fill(size_t(std::max(0, lvwItems->currentIndex().row())) + 128);
    }
    return QDialog::eventFilter(watched, event);
}

void PinyinChoiceDialog::readAllEntries()
{
    static_cast<EntryModel*>(model_)->fill(size_t(-1));
}

int PinyinChoiceDialog::chosenRow() const
{
    if (result() != QDialog::Accepted)
        return -1;
    const QModelIndex current = lvwItems->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void preparePickList(QWidget* widget)
{
    new PickListPreparation(widget);
}
