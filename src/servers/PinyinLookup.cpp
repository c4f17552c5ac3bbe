#include "servers/PinyinLookup.h"

#include "db/Connection.h"

#include "db/HisText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace PinyinLookup {

namespace {

Chooser& testChooser()
{
    static Chooser chooser;
    return chooser;
}

QString escaped(const QString& typed)
{
    QString out;
    for (const QChar c : typed.trimmed()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')
            || c == QLatin1Char('['))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace

QString prefixPattern(const QString& typed)
{
    return escaped(typed) + QLatin1Char('%');
}

QString containsPattern(const QString& typed)
{
    return QLatin1Char('%') + escaped(typed) + QLatin1Char('%');
}

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    const QString wanted = typed.trimmed();
    std::vector<Entry> exact;
    std::vector<Entry> rest;
    QSet<QString> seen;
    for (Entry& e : entries) {
        const QString key = e.code + QChar(0x1f) + e.name;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const bool isExact = HisText::compare(e.inputCode.trimmed(), wanted) == 0
            || HisText::compare(e.code.trimmed(), wanted) == 0;
        (isExact ? exact : rest).push_back(std::move(e));
    }
    exact.insert(exact.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return exact;
}

std::optional<Entry> settle(const std::vector<Entry>& entries, const QString& title)
{
    if (entries.empty())
        return std::nullopt;
    if (entries.size() == 1)
        return entries.front();
    std::vector<QStringList> rows;
    rows.reserve(entries.size());
    for (const Entry& e : entries)
        rows.push_back({e.code, e.name, e.inputCode});
    const int row = choose(title, rows);
    if (row < 0 || std::size_t(row) >= entries.size())
        return std::nullopt;
    return entries[std::size_t(row)];
}

std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    Recordset rs = Database::connection().execute(
        QStringLiteral("select item_code, item_name, input_code from %1"
                       " where item_class = ? and (input_code like ? escape '\\'"
                       " or item_code like ? escape '\\' or item_name like ? escape '\\')"
                       " order by %2")
            .arg(table, orderBy),
        {itemClass.trimmed(), prefixPattern(typed), prefixPattern(typed), containsPattern(typed)});
    std::vector<Entry> found;
    for (; !rs.Eof(); rs.MoveNext())
        found.push_back({rs["item_code"].toString(), rs["item_name"].toString(),
                         rs["input_code"].toString(), QVariant()});
    rs.Close();
    return settle(ordered(std::move(found), typed), chooserTitle);
}

int choose(const QString& title, const std::vector<QStringList>& rows)
{
    if (testChooser())
        return testChooser()(title, rows);
    // Over the window the nurse is typing in, so it stays on top of it.
    PinyinChoiceDialog dialog(title, rows, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.chosenRow();
}

void setChooserForTests(Chooser chooser)
{
    testChooser() = std::move(chooser);
}

}  // namespace PinyinLookup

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
