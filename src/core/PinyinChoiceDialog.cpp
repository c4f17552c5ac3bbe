#include "core/PinyinChoiceDialog.h"
#include "platform/DialogParts.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The entries as three read-only text columns.
class EntryModel final : public QAbstractTableModel
{
public:
    EntryModel(PinyinLookup::Entries entries, QObject* parent)
        : QAbstractTableModel(parent), entries_(std::move(entries))
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(entries_->size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.column() > 2)
            return {};
        // Made for the rows painted: a long list's others are never converted.
        return entries_->text(size_t(index.row()), index.column());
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

private:
    // Shared: the caller may let go of its list before the dialog ends.
    const PinyinLookup::Entries entries_;
};

} // namespace

PinyinChoiceDialog::PinyinChoiceDialog(const QString& title, PinyinLookup::Entries entries, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    lvwItems = new QTreeView(this);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    lvwItems->setRootIsDecorated(false);
    lvwItems->setItemsExpandable(false);
    lvwItems->setUniformRowHeights(true);
    lvwItems->setAllColumnsShowFocus(true);
    lvwItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const bool any = !entries->empty();
    lvwItems->setModel(new EntryModel(std::move(entries), lvwItems));
    if (any)
        lvwItems->setCurrentIndex(lvwItems->model()->index(0, 0));
    // Columns sized from the rows in view, so that a long list opens as fast
    // as a short one.
    lvwItems->header()->setResizeContentsPrecision(0);
    lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);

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
    lvwItems->setFocus();
}

int PinyinChoiceDialog::chosenRow() const
{
    if (result() != QDialog::Accepted)
        return -1;
    const QModelIndex current = lvwItems->currentIndex();
    return current.isValid() ? current.row() : -1;
}
