#include "BarePickList.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace {

// The rows' texts as the statements gave them, one after the other in one
// block, made into QStrings as the view asks for them.
class Texts final : public QAbstractTableModel
{
public:
    QByteArray bytes;
    QList<int> ends;  // of each text in bytes: code, name and input code of each row in turn

    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    void append(const char* text, int size)
    {
        bytes.append(text, size);
        ends.append(int(bytes.size()));
    }
    qint64 size() const { return ends.size() / 3; }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const qsizetype i = 3 * qsizetype(index.row()) + index.column();
        const int from = i ? ends[i - 1] : 0;
        return QString::fromUtf8(bytes.constData() + from, ends[i] - from);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList captions = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("输入码")};
        return captions.value(section);
    }
};

}  // namespace

struct BarePickList::Parts {
    std::function<void(QWidget&)> waitExposed;
    Texts texts;
    QWidget host;  // gone with its list before the texts it shows
    QDialog* dialog = nullptr;
    QTreeView* view = nullptr;
};

const QStringList& BarePickList::columns()
{
    static const QStringList names = {QStringLiteral("item_code"), QStringLiteral("item_name"),
                                      QStringLiteral("input_code")};
    return names;
}

BarePickList::BarePickList(const QString& title, const std::function<void(QWidget&)>& waitExposed)
    : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    p.waitExposed = waitExposed;
    p.host.setWindowTitle(QStringLiteral("计价处理"));
    p.host.resize(800, 600);
    p.host.show();
    waitExposed(p.host);

    p.dialog = new QDialog(&p.host);
    p.dialog->setWindowTitle(title);
    p.view = new QTreeView(p.dialog);
    p.view->setRootIsDecorated(false);
    p.view->setUniformRowHeights(true);
    p.view->setAllColumnsShowFocus(true);
    p.view->setModel(&p.texts);
    p.view->header()->setResizeContentsPrecision(0);
    auto* layout = new QVBoxLayout(p.dialog);
    layout->addWidget(p.view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, p.dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    p.dialog->setFixedSize(480, 320);

    // Shown once with a row like the ones it lists (Chinese among them)
    // before the first call, as the program paints its list, hidden, while
    // the window waits for the first key: the native window, the style, the
    // fonts and the backing store are met here, not by the first call.
    for (const char* text : {"0", "项目名称", "XMMC"})
        p.texts.append(text, int(std::strlen(text)));
    show();
    QCoreApplication::processEvents();
}

BarePickList::~BarePickList() = default;

RawQuery::Read BarePickList::read(RawQuery::Prepared& statements)
{
    Texts& texts = parts_->texts;
    texts.beginResetModel();
    texts.bytes.clear();
    texts.ends.clear();
    const RawQuery::Read read = statements.runNamed([&texts](sqlite3_stmt* st, const std::vector<int>& columns) {
        for (size_t c = 0; c < 3; ++c) {
            // (The text asked for first: a NULL's bytes are then 0, an
            // empty text, as the program lists it.)
            sqlite3_value* v = sqlite3_column_value(st, columns[c]);
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            texts.append(text, sqlite3_value_bytes(v));
        }
    });
    texts.endResetModel();
    return read;
}

qint64 BarePickList::rows() const
{
    return parts_->texts.size();
}

QString BarePickList::text(qint64 row, int column) const
{
    return parts_->texts.data(parts_->texts.index(int(row), column), Qt::DisplayRole).toString();
}

qint64 BarePickList::show()
{
    Parts& p = *parts_;
    const qint64 listed = p.texts.size();
    p.view->setCurrentIndex(p.texts.index(0, 0));
    p.view->header()->resizeSections(QHeaderView::ResizeToContents);
    p.view->setFocus();
    p.dialog->show();
    p.waitExposed(*p.dialog);
    p.dialog->hide();
    p.texts.beginResetModel();
    p.texts.bytes = QByteArray();
    p.texts.ends = QList<int>();
    p.texts.endResetModel();
    return listed;
}
