#include "core/PinyinChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

PinyinChoiceDialog::PinyinChoiceDialog(const QString& title, const std::vector<QStringList>& rows,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    lvwItems = new QTreeWidget(this);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    lvwItems->setRootIsDecorated(false);
    lvwItems->setUniformRowHeights(true);
    lvwItems->setAllColumnsShowFocus(true);
    lvwItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwItems->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("输入码")});
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const QStringList& row : rows)
        items.append(new QTreeWidgetItem(row));
    lvwItems->addTopLevelItems(items);
    if (!items.isEmpty())
        lvwItems->setCurrentItem(items.front());
    lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the list reaches the dialog's default button; a double click
    // is the mouse's way of saying the same.
    connect(lvwItems, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvwItems);
    layout->addWidget(buttons);
    resize(480, 320);
    lvwItems->setFocus();
}

int PinyinChoiceDialog::chosenRow() const
{
    if (result() != QDialog::Accepted)
        return -1;
    QTreeWidgetItem* item = lvwItems->currentItem();
    return item ? lvwItems->indexOfTopLevelItem(item) : -1;
}
