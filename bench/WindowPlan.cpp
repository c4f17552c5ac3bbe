/*
 * Records a live Qt window as a JSON plan and builds an equivalent window from such a plan, so a
 * window's controls, layouts and contents can be kept in a file and shown again. describe() walks
 * the widget tree with Writer, which numbers each widget so label buddies can refer to one
 * another, and save() and load() move the plan to and from a file. build() uses Builder to make
 * the widgets again in the same nesting, linking buddies only once every control exists. One item
 * view, named by listView on both sides, is written without its rows and rebuilt as a bare table;
 * build() returns it with its written grid settings so the caller can give it a model and then
 * apply the columns with dressColumns. controls() turns a plan into indented text.
 */
#include "WindowPlan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <set>
#include <vector>

namespace WindowPlan {

namespace {

// A small grid's cells are written whole up to this many rows, as many as a
// window shows of them; the list's rows come from the yardstick's model.
constexpr int kSmallGridRows = 200;

// Writes a size as a two-element array [width, height]; sizeFrom reads it back.
QJsonArray sizeOf(const QSize& s)
{
    return {s.width(), s.height()};
}

// A missing or short array reads as zeros, so an absent size comes back as QSize(0, 0).
QSize sizeFrom(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return {a.at(0).toInt(), a.at(1).toInt()};
}

// The plain Qt class a control is made of.
QString plainClass(QWidget* w)
{
    // The order of the tests matters because a widget matches every base class it derives from:
    // QLabel, the text edits and the views all derive from QFrame, and QDateEdit and QTimeEdit
    // derive from QDateTimeEdit, so each subclass is tested before its base. A widget of a derived
    // class is named after the nearest listed base, for instance a QCommandLinkButton as
    // QPushButton, and an item view that is none of the three named views is written as a
    // QTableView.
    if (qobject_cast<QTableView*>(w))
        return QStringLiteral("QTableView");
    if (qobject_cast<QTreeView*>(w))
        return QStringLiteral("QTreeView");
    if (qobject_cast<QListView*>(w))
        return QStringLiteral("QListView");
    if (qobject_cast<QAbstractItemView*>(w))
        return QStringLiteral("QTableView");
    if (qobject_cast<QComboBox*>(w))
        return QStringLiteral("QComboBox");
    if (qobject_cast<QDateEdit*>(w))
        return QStringLiteral("QDateEdit");
    if (qobject_cast<QTimeEdit*>(w))
        return QStringLiteral("QTimeEdit");
    if (qobject_cast<QDateTimeEdit*>(w))
        return QStringLiteral("QDateTimeEdit");
    if (qobject_cast<QDoubleSpinBox*>(w))
        return QStringLiteral("QDoubleSpinBox");
    if (qobject_cast<QSpinBox*>(w))
        return QStringLiteral("QSpinBox");
    if (qobject_cast<QLineEdit*>(w))
        return QStringLiteral("QLineEdit");
    if (qobject_cast<QPlainTextEdit*>(w))
        return QStringLiteral("QPlainTextEdit");
    if (qobject_cast<QTextEdit*>(w))
        return QStringLiteral("QTextEdit");
    if (qobject_cast<QPushButton*>(w))
        return QStringLiteral("QPushButton");
    if (qobject_cast<QCheckBox*>(w))
        return QStringLiteral("QCheckBox");
    if (qobject_cast<QRadioButton*>(w))
        return QStringLiteral("QRadioButton");
    if (qobject_cast<QToolButton*>(w))
        return QStringLiteral("QToolButton");
    if (qobject_cast<QGroupBox*>(w))
        return QStringLiteral("QGroupBox");
    if (qobject_cast<QLabel*>(w))
        return QStringLiteral("QLabel");
    if (qobject_cast<QStatusBar*>(w))
        return QStringLiteral("QStatusBar");
    if (qobject_cast<QMenuBar*>(w))
        return QStringLiteral("QMenuBar");
    if (qobject_cast<QTabWidget*>(w))
        return QStringLiteral("QTabWidget");
    if (qobject_cast<QProgressBar*>(w))
        return QStringLiteral("QProgressBar");
    if (qobject_cast<QSplitter*>(w))
        return QStringLiteral("QSplitter");
    if (qobject_cast<QScrollArea*>(w))
        return QStringLiteral("QScrollArea");
    if (qobject_cast<QStackedWidget*>(w))
        return QStringLiteral("QStackedWidget");
    // Reached only by frames not caught by any test above.
    if (qobject_cast<QFrame*>(w))
        return QStringLiteral("QFrame");
    // Everything else, including classes derived straight from QWidget, falls back to a plain
    // container.
    return QStringLiteral("QWidget");
}

// Only these three kinds have their layout and child widgets walked and rebuilt; other classes
// carry their inner widgets, if any, as the "pages" that contents() writes.
bool holdsControls(const QString& c)
{
    return c == QLatin1String("QWidget") || c == QLatin1String("QFrame") || c == QLatin1String("QGroupBox");
}

// ------------------------------------------------------------ written down

class Writer
{
public:
    // Writer walks a live widget tree into JSON objects; listView names the one item view whose
    // rows are not written.
    explicit Writer(QString listView) : listView_(std::move(listView)) {}

    // Writes one node: the common geometry and look first, then the class-specific contents, then,
    // for containers, the layout and free children. top marks the window itself, whose hidden
    // state is not written because a window not yet shown counts as hidden.
    QJsonObject widget(QWidget* w, bool top)
    {
        QJsonObject n;
        const QString c = plainClass(w);
        n[QStringLiteral("class")] = c;
        n[QStringLiteral("id")] = idOf(w);
        if (!w->objectName().isEmpty())
            n[QStringLiteral("name")] = w->objectName();
        // Only a child hidden on its own is flagged; one hidden just because its parent is hidden
        // is not.
        if (!top && w->isHidden())
            n[QStringLiteral("hidden")] = true;
        // WA_ForceDisabled is set only on a widget disabled itself, so children disabled through a
        // disabled parent are not flagged and inherit the state again when rebuilt.
        if (w->testAttribute(Qt::WA_ForceDisabled))
            n[QStringLiteral("disabled")] = true;
        // Sizes equal to Qt's defaults are left out, so the builder keeps its own defaults for
        // them.
        if (w->minimumSize() != QSize(0, 0))
            n[QStringLiteral("min")] = sizeOf(w->minimumSize());
        if (w->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
            n[QStringLiteral("max")] = sizeOf(w->maximumSize());
        const QSizePolicy p = w->sizePolicy();
        n[QStringLiteral("policy")] =
            QJsonArray{int(p.horizontalPolicy()), int(p.verticalPolicy()), p.horizontalStretch(), p.verticalStretch()};
        n[QStringLiteral("geometry")] =
            QJsonArray{w->geometry().x(), w->geometry().y(), w->geometry().width(), w->geometry().height()};
        // Only a font set on this widget itself is written; inherited fonts come back from the
        // application font the plan stores.
        if (w->testAttribute(Qt::WA_SetFont))
            n[QStringLiteral("font")] = w->font().toString();
        // The background colour is written only when the widget both fills its background and has
        // its own palette.
        if (w->autoFillBackground()) {
            n[QStringLiteral("autoFill")] = true;
            if (w->testAttribute(Qt::WA_SetPalette))
                n[QStringLiteral("background")] = w->palette().color(w->backgroundRole()).name();
        }
        // Every QFrame subclass, such as QLabel or the item views, also keeps its frame shape,
        // shadow and line widths.
        if (auto* f = qobject_cast<QFrame*>(w))
            n[QStringLiteral("frame")] =
                QJsonArray{int(f->frameShape()), int(f->frameShadow()), f->lineWidth(), f->midLineWidth()};
        // contents may call widget() again for pages, sharing ids_ with the whole walk.
        contents(w, c, n);
        if (holdsControls(c))
            controlsOf(w, n);
        return n;
    }

private:
    // Gives each widget a number from a counter that starts at 1 for the first widget met; a
    // widget asked for twice keeps its first number. A label's buddy is looked up here before the
    // buddy's own node may be written, so both places get the same id: a label numbered 4 whose
    // buddy is new gets buddy 5, and the buddy's node later is written as id 5.
    int idOf(QWidget* w)
    {
        const auto [at, added] = ids_.emplace(w, int(ids_.size()) + 1);
        return at->second;
    }

    // What the control shows.
    void contents(QWidget* w, const QString& c, QJsonObject& n)
    {
        // One else-if chain: only the first matching class writes its contents.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            n[QStringLiteral("text")] = label->text();
            n[QStringLiteral("alignment")] = int(label->alignment());
            n[QStringLiteral("wordWrap")] = label->wordWrap();
            // The buddy is stored as an id, not a name, and resolved by Builder::finish once every
            // control exists.
            if (label->buddy())
                n[QStringLiteral("buddy")] = idOf(label->buddy());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            n[QStringLiteral("text")] = button->text();
            n[QStringLiteral("checkable")] = button->isCheckable();
            n[QStringLiteral("checked")] = button->isChecked();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            n[QStringLiteral("text")] = group->title();
            n[QStringLiteral("checkable")] = group->isCheckable();
            n[QStringLiteral("checked")] = group->isChecked();
            n[QStringLiteral("flat")] = group->isFlat();
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            n[QStringLiteral("text")] = line->text();
            n[QStringLiteral("readOnly")] = line->isReadOnly();
            n[QStringLiteral("alignment")] = int(line->alignment());
            n[QStringLiteral("hasFrame")] = line->hasFrame();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QJsonArray items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            n[QStringLiteral("items")] = items;
            n[QStringLiteral("current")] = combo->currentIndex();
            n[QStringLiteral("editable")] = combo->isEditable();
            // currentText is what an editable combo shows; the builder uses it only when the combo
            // is editable.
            n[QStringLiteral("text")] = combo->currentText();
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
            n[QStringLiteral("format")] = date->displayFormat();
            // The date and time travel as ISO text, with the display format kept separately.
            n[QStringLiteral("text")] = date->dateTime().toString(Qt::ISODate);
            n[QStringLiteral("popup")] = date->calendarPopup();
            n[QStringLiteral("readOnly")] = date->isReadOnly();
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            // Written as [minimum, maximum, value]; the double version adds the number of decimals
            // as a fourth entry.
            n[QStringLiteral("range")] = QJsonArray{spin->minimum(), spin->maximum(), spin->value()};
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
            n[QStringLiteral("range")] = QJsonArray{spin->minimum(), spin->maximum(), spin->value(), spin->decimals()};
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            n[QStringLiteral("text")] = text->toPlainText();
            n[QStringLiteral("readOnly")] = text->isReadOnly();
        } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            n[QStringLiteral("text")] = text->toPlainText();
            n[QStringLiteral("readOnly")] = text->isReadOnly();
        } else if (auto* status = qobject_cast<QStatusBar*>(w)) {
            n[QStringLiteral("text")] = status->currentMessage();
            n[QStringLiteral("grip")] = status->isSizeGripEnabled();
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            QJsonArray menus;
            // Only the top-level menu titles are kept; the menus' own actions are not.
            for (QAction* a : bar->actions())
                menus.append(a->text());
            n[QStringLiteral("items")] = menus;
        } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
            n[QStringLiteral("range")] = QJsonArray{progress->minimum(), progress->maximum(), progress->value()};
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // The view named listView_ is written as the list, without its rows.
            n[QStringLiteral("grid")] = grid(view, view->objectName() == listView_);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            QJsonArray pages;
            for (int i = 0; i < tabs->count(); ++i) {
                // Each tab's page is written as a full node with the tab's text added to it.
                QJsonObject page = widget(tabs->widget(i), false);
                page[QStringLiteral("tab")] = tabs->tabText(i);
                pages.append(page);
            }
            n[QStringLiteral("pages")] = pages;
            n[QStringLiteral("current")] = tabs->currentIndex();
        } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            QJsonArray pages;
            for (int i = 0; i < stack->count(); ++i)
                pages.append(widget(stack->widget(i), false));
            n[QStringLiteral("pages")] = pages;
            n[QStringLiteral("current")] = stack->currentIndex();
        } else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
            // The pane sizes are kept apart from the panes so the builder can set them after all
            // panes are added.
            QJsonArray pages, sizes;
            for (int i = 0; i < splitter->count(); ++i)
                pages.append(widget(splitter->widget(i), false));
            for (int s : splitter->sizes())
                sizes.append(s);
            n[QStringLiteral("pages")] = pages;
            n[QStringLiteral("sizes")] = sizes;
            n[QStringLiteral("orientation")] = int(splitter->orientation());
        } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            // A scroll area with no widget writes no pages.
            if (scroll->widget())
                n[QStringLiteral("pages")] = QJsonArray{widget(scroll->widget(), false)};
            n[QStringLiteral("resizable")] = scroll->widgetResizable();
        }
        Q_UNUSED(c);
    }

    // A grid's look, and a small grid's cells as it shows them.
    QJsonObject grid(QAbstractItemView* view, bool isList)
    {
        // Scroll bar policies, selection mode and behaviour and alternating colours are written
        // for every view; the header and grid settings only for tables.
        QJsonObject g;
        g[QStringLiteral("hScroll")] = int(view->horizontalScrollBarPolicy());
        g[QStringLiteral("vScroll")] = int(view->verticalScrollBarPolicy());
        g[QStringLiteral("selection")] = QJsonArray{int(view->selectionMode()), int(view->selectionBehavior())};
        g[QStringLiteral("alternating")] = view->alternatingRowColors();
        auto* table = qobject_cast<QTableView*>(view);
        if (table) {
            g[QStringLiteral("hHeader")] = table->horizontalHeader()->isVisible();
            g[QStringLiteral("vHeader")] = table->verticalHeader()->isVisible();
            g[QStringLiteral("rowHeight")] = table->verticalHeader()->defaultSectionSize();
            g[QStringLiteral("showGrid")] = table->showGrid();
            g[QStringLiteral("wordWrap")] = table->wordWrap();
        }
        const QAbstractItemModel* model = view->model();
        // A view without a model gives only its look.
        if (!model)
            return g;
        const int cols = model->columnCount();
        QJsonArray widths, headers;
        for (int c = 0; c < cols; ++c) {
            // A hidden column is written as width 0 and any view that is not a table as -1, which
            // dressColumns reads as leave alone.
            widths.append(table ? (table->isColumnHidden(c) ? 0 : table->columnWidth(c)) : -1);
            headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        }
        g[QStringLiteral("widths")] = widths;
        g[QStringLiteral("headers")] = headers;
        // The list's rows are left out; only its look, widths and headers go into the plan.
        if (isList)
            return g;
        // Rows are cut at kSmallGridRows; a model of 350 rows writes rows 0 to 199.
        const int rows = std::min(model->rowCount(), kSmallGridRows);
        QJsonArray cells, heights, spans;
        for (int r = 0; r < rows; ++r) {
            QJsonArray row;
            for (int c = 0; c < cols; ++c) {
                row.append(model->data(model->index(r, c), Qt::DisplayRole).toString());
                // Only real spans are written, as [row, column, rowSpan, columnSpan].
                if (table && (table->rowSpan(r, c) > 1 || table->columnSpan(r, c) > 1))
                    spans.append(QJsonArray{r, c, table->rowSpan(r, c), table->columnSpan(r, c)});
            }
            cells.append(row);
            // A hidden row is written as height 0, mirroring the column widths.
            if (table)
                heights.append(table->isRowHidden(r) ? 0 : table->rowHeight(r));
        }
        g[QStringLiteral("cells")] = cells;
        g[QStringLiteral("heights")] = heights;
        g[QStringLiteral("spans")] = spans;
        // columns is written only for small grids; the builder sizes the model from it even when
        // cells is empty.
        g[QStringLiteral("columns")] = cols;
        return g;
    }

    // A frame's controls: those its layout places, with the layout, and any
    // other placed by hand.
    void controlsOf(QWidget* w, QJsonObject& n)
    {
        // placed collects every widget a layout positions, through nested layouts as well, so that
        // the loop below writes each child once.
        std::set<QWidget*> placed;
        if (QLayout* l = w->layout())
            n[QStringLiteral("layout")] = layout(l, placed);
        QJsonArray free;
        // Children that are windows, and non-widget children such as the layout object itself, are
        // skipped.
        for (QObject* o : w->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow() || placed.count(child))
                continue;
            // A free child is written with its geometry, which the builder applies directly.
            free.append(widget(child, false));
        }
        if (!free.isEmpty())
            n[QStringLiteral("children")] = free;
    }

    // Writes one layout and its items recursively, adding each widget it places to placed.
    QJsonObject layout(QLayout* l, std::set<QWidget*>& placed)
    {
        QJsonObject n;
        const QMargins m = l->contentsMargins();
        n[QStringLiteral("margins")] = QJsonArray{m.left(), m.top(), m.right(), m.bottom()};
        n[QStringLiteral("constraint")] = int(l->sizeConstraint());
        // At most one of these casts succeeds; horizontal and vertical box layouts are both
        // QBoxLayout.
        auto* box = qobject_cast<QBoxLayout*>(l);
        auto* gridLayout = qobject_cast<QGridLayout*>(l);
        auto* form = qobject_cast<QFormLayout*>(l);
        if (box) {
            n[QStringLiteral("kind")] = QStringLiteral("box");
            n[QStringLiteral("direction")] = int(box->direction());
            n[QStringLiteral("spacing")] = box->spacing();
        } else if (gridLayout) {
            n[QStringLiteral("kind")] = QStringLiteral("grid");
            n[QStringLiteral("spacing")] = QJsonArray{gridLayout->horizontalSpacing(), gridLayout->verticalSpacing()};
            QJsonArray rows, cols;
            for (int r = 0; r < gridLayout->rowCount(); ++r)
                rows.append(gridLayout->rowStretch(r));
            for (int c = 0; c < gridLayout->columnCount(); ++c)
                cols.append(gridLayout->columnStretch(c));
            n[QStringLiteral("rowStretch")] = rows;
            n[QStringLiteral("columnStretch")] = cols;
        } else if (form) {
            n[QStringLiteral("kind")] = QStringLiteral("form");
            n[QStringLiteral("spacing")] = QJsonArray{form->horizontalSpacing(), form->verticalSpacing()};
        } else {
            // A layout of another kind: its controls are placed by hand.
            n[QStringLiteral("kind")] = QStringLiteral("other");
            // For an "other" layout no items are written, so its widgets stay out of placed and
            // controlsOf writes them as free children with their geometry.
            return n;
        }
        QJsonArray items;
        // i is the layout's own index, which stretch() and getItemPosition need, even when some
        // items are skipped.
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* it = l->itemAt(i);
            QJsonObject item;
            if (QWidget* w = it->widget()) {
                // A window in a layout is skipped and not marked placed; controlsOf then skips it
                // too.
                if (w->isWindow())
                    continue;
                placed.insert(w);
                item[QStringLiteral("widget")] = widget(w, false);
            } else if (QLayout* sub = it->layout()) {
                item[QStringLiteral("layout")] = layout(sub, placed);
            } else if (QSpacerItem* spacer = it->spacerItem()) {
                const QSizePolicy p = spacer->sizePolicy();
                item[QStringLiteral("spacer")] = QJsonArray{spacer->sizeHint().width(), spacer->sizeHint().height(),
                                                            int(p.horizontalPolicy()), int(p.verticalPolicy())};
            } else {
                // Any other kind of layout item is dropped.
                continue;
            }
            item[QStringLiteral("alignment")] = int(it->alignment());
            // The box stretch of each item; getItemPosition gives row, column and spans for grids,
            // and row and role for forms.
            if (box)
                item[QStringLiteral("stretch")] = box->stretch(i);
            if (gridLayout) {
                int r = 0, c = 0, rs = 1, cs = 1;
                gridLayout->getItemPosition(i, &r, &c, &rs, &cs);
                item[QStringLiteral("cell")] = QJsonArray{r, c, rs, cs};
            }
            if (form) {
                int r = 0;
                QFormLayout::ItemRole role = QFormLayout::LabelRole;
                form->getItemPosition(i, &r, &role);
                item[QStringLiteral("cell")] = QJsonArray{r, int(role)};
            }
            items.append(item);
        }
        n[QStringLiteral("items")] = items;
        return n;
    }

    // Name of the list view whose cells are not written.
    const QString listView_;
    // Widget-to-id map shared by the whole walk of one window.
    std::map<QWidget*, int> ids_;
};

// ------------------------------------------------------------ built again

class Builder
{
public:
    // Builder turns a plan back into widgets; listView names the table it leaves without a model.
    explicit Builder(QString listView) : listView_(std::move(listView)) {}

    // Works in a fixed order: make the widget with its class-specific contents, register its id,
    // apply the common settings, then build the layout and free children, and hide last.
    QWidget* widget(const QJsonObject& n, QWidget* parent)
    {
        const QString c = n[QStringLiteral("class")].toString();
        QWidget* w = make(c, n, parent);
        // Registering every id lets finish() find buddies wherever they were built.
        byId_[n[QStringLiteral("id")].toInt()] = w;
        if (n.contains(QStringLiteral("name")))
            w->setObjectName(n[QStringLiteral("name")].toString());
        const QJsonArray p = n[QStringLiteral("policy")].toArray();
        // The policy array is [horizontal, vertical, horizontal stretch, vertical stretch], as
        // Writer wrote it.
        QSizePolicy policy(QSizePolicy::Policy(p.at(0).toInt()), QSizePolicy::Policy(p.at(1).toInt()));
        policy.setHorizontalStretch(p.at(2).toInt());
        policy.setVerticalStretch(p.at(3).toInt());
        w->setSizePolicy(policy);
        if (n.contains(QStringLiteral("min")))
            w->setMinimumSize(sizeFrom(n[QStringLiteral("min")]));
        if (n.contains(QStringLiteral("max")))
            w->setMaximumSize(sizeFrom(n[QStringLiteral("max")]));
        if (n.contains(QStringLiteral("font"))) {
            QFont font;
            font.fromString(n[QStringLiteral("font")].toString());
            w->setFont(font);
        }
        if (n[QStringLiteral("autoFill")].toBool()) {
            w->setAutoFillBackground(true);
            if (n.contains(QStringLiteral("background"))) {
                QPalette palette = w->palette();
                palette.setColor(w->backgroundRole(), QColor(n[QStringLiteral("background")].toString()));
                w->setPalette(palette);
            }
        }
        if (auto* f = qobject_cast<QFrame*>(w); f && n.contains(QStringLiteral("frame"))) {
            const QJsonArray a = n[QStringLiteral("frame")].toArray();
            f->setFrameShape(QFrame::Shape(a.at(0).toInt()));
            f->setFrameShadow(QFrame::Shadow(a.at(1).toInt()));
            f->setLineWidth(a.at(2).toInt());
            f->setMidLineWidth(a.at(3).toInt());
        }
        // A widget disabled here also disables every child built under it, matching how the source
        // children inherited it.
        if (n[QStringLiteral("disabled")].toBool())
            w->setEnabled(false);
        // The layout is built before the free children, and only free children get their written
        // geometry; laid-out widgets are sized by their layout.
        if (holdsControls(c)) {
            if (n.contains(QStringLiteral("layout")))
                layout(n[QStringLiteral("layout")].toObject(), w, nullptr);
            for (const QJsonValue& child : n[QStringLiteral("children")].toArray()) {
                const QJsonObject cn = child.toObject();
                QWidget* made = widget(cn, w);
                const QJsonArray g = cn[QStringLiteral("geometry")].toArray();
                made->setGeometry(g.at(0).toInt(), g.at(1).toInt(), g.at(2).toInt(), g.at(3).toInt());
            }
        }
        // The hidden flag is applied only after the control's contents, layout and children are
        // made.
        if (n[QStringLiteral("hidden")].toBool())
            w->hide();
        return w;
    }

    // The labels' buddies, once every control is made.
    void finish()
    {
        // A buddy whose id was never built is left unset.
        for (const auto& [label, buddy] : buddies_)
            if (byId_.count(buddy))
                label->setBuddy(byId_[buddy]);
    }

    // The table built for the list view, still without a model; null if the plan had none.
    QTableView* list = nullptr;

private:
    QWidget* make(const QString& c, const QJsonObject& n, QWidget* parent)
    {
        // text is read up front because most classes use it, and is empty where the key is absent.
        const QString text = n[QStringLiteral("text")].toString();
        if (c == QLatin1String("QLabel")) {
            auto* w = new QLabel(parent);
            w->setAlignment(Qt::Alignment(n[QStringLiteral("alignment")].toInt()));
            w->setWordWrap(n[QStringLiteral("wordWrap")].toBool());
            w->setText(text);
            if (n.contains(QStringLiteral("buddy")))
                buddies_.emplace_back(w, n[QStringLiteral("buddy")].toInt());
            return w;
        }
        if (c == QLatin1String("QPushButton") || c == QLatin1String("QCheckBox") || c == QLatin1String("QRadioButton")
            || c == QLatin1String("QToolButton")) {
            QAbstractButton* w = nullptr;
            if (c == QLatin1String("QPushButton"))
                w = new QPushButton(parent);
            else if (c == QLatin1String("QCheckBox"))
                w = new QCheckBox(parent);
            else if (c == QLatin1String("QRadioButton"))
                w = new QRadioButton(parent);
            else
                w = new QToolButton(parent);
            w->setText(text);
            // setCheckable is called only when true while setChecked is always called; Qt ignores
            // setChecked on a button that is not checkable.
            if (n[QStringLiteral("checkable")].toBool())
                w->setCheckable(true);
            w->setChecked(n[QStringLiteral("checked")].toBool());
            return w;
        }
        if (c == QLatin1String("QGroupBox")) {
            auto* w = new QGroupBox(text, parent);
            w->setFlat(n[QStringLiteral("flat")].toBool());
            if (n[QStringLiteral("checkable")].toBool()) {
                w->setCheckable(true);
                // The checked state is restored only for a checkable group box.
                w->setChecked(n[QStringLiteral("checked")].toBool());
            }
            return w;
        }
        if (c == QLatin1String("QLineEdit")) {
            auto* w = new QLineEdit(text, parent);
            w->setReadOnly(n[QStringLiteral("readOnly")].toBool());
            w->setAlignment(Qt::Alignment(n[QStringLiteral("alignment")].toInt()));
            // A missing hasFrame defaults to true, the line edit's own default.
            w->setFrame(n[QStringLiteral("hasFrame")].toBool(true));
            return w;
        }
        if (c == QLatin1String("QComboBox")) {
            auto* w = new QComboBox(parent);
            // Editability is set before the items and the current index, and the edit text last,
            // because choosing an index replaces the text an editable combo shows.
            w->setEditable(n[QStringLiteral("editable")].toBool());
            QStringList items;
            for (const QJsonValue& v : n[QStringLiteral("items")].toArray())
                items.append(v.toString());
            w->addItems(items);
            w->setCurrentIndex(n[QStringLiteral("current")].toInt());
            if (w->isEditable())
                w->setEditText(text);
            return w;
        }
        if (c == QLatin1String("QDateEdit") || c == QLatin1String("QTimeEdit") || c == QLatin1String("QDateTimeEdit")) {
            // The static_cast gives the three branches of the conditional one common pointer type.
            QDateTimeEdit* w = c == QLatin1String("QDateEdit")   ? new QDateEdit(parent)
                               : c == QLatin1String("QTimeEdit") ? static_cast<QDateTimeEdit*>(new QTimeEdit(parent))
                                                                 : new QDateTimeEdit(parent);
            // The display format is set before the value, which is parsed from the ISO text the
            // writer stored.
            w->setDisplayFormat(n[QStringLiteral("format")].toString());
            w->setCalendarPopup(n[QStringLiteral("popup")].toBool());
            w->setReadOnly(n[QStringLiteral("readOnly")].toBool());
            w->setDateTime(QDateTime::fromString(text, Qt::ISODate));
            return w;
        }
        if (c == QLatin1String("QSpinBox")) {
            auto* w = new QSpinBox(parent);
            const QJsonArray r = n[QStringLiteral("range")].toArray();
            // The range goes first because setValue clamps to the current range: a value of 150
            // set before the range 0 to 500 would be clamped to the default maximum of 99.
            w->setRange(r.at(0).toInt(), r.at(1).toInt());
            w->setValue(r.at(2).toInt());
            return w;
        }
        if (c == QLatin1String("QDoubleSpinBox")) {
            auto* w = new QDoubleSpinBox(parent);
            const QJsonArray r = n[QStringLiteral("range")].toArray();
            // Decimals are set before the range and value because the spin box rounds them to its
            // decimals: with the default of 2, a maximum of 1.234 would become 1.23.
            w->setDecimals(r.at(3).toInt());
            w->setRange(r.at(0).toDouble(), r.at(1).toDouble());
            w->setValue(r.at(2).toDouble());
            return w;
        }
        if (c == QLatin1String("QPlainTextEdit")) {
            auto* w = new QPlainTextEdit(text, parent);
            w->setReadOnly(n[QStringLiteral("readOnly")].toBool());
            return w;
        }
        if (c == QLatin1String("QTextEdit")) {
            auto* w = new QTextEdit(parent);
            w->setPlainText(text);
            w->setReadOnly(n[QStringLiteral("readOnly")].toBool());
            return w;
        }
        if (c == QLatin1String("QStatusBar")) {
            auto* w = new QStatusBar(parent);
            w->setSizeGripEnabled(n[QStringLiteral("grip")].toBool());
            // An empty message is not shown, leaving the bar as it starts.
            if (!text.isEmpty())
                w->showMessage(text);
            return w;
        }
        if (c == QLatin1String("QMenuBar")) {
            auto* w = new QMenuBar(parent);
            // Each title becomes an empty menu, since the writer kept only the titles.
            for (const QJsonValue& v : n[QStringLiteral("items")].toArray())
                w->addMenu(v.toString());
            return w;
        }
        if (c == QLatin1String("QProgressBar")) {
            auto* w = new QProgressBar(parent);
            const QJsonArray r = n[QStringLiteral("range")].toArray();
            w->setRange(r.at(0).toInt(), r.at(1).toInt());
            w->setValue(r.at(2).toInt());
            return w;
        }
        if (c == QLatin1String("QTableView") || c == QLatin1String("QTreeView") || c == QLatin1String("QListView"))
            return view(c, n, parent);
        if (c == QLatin1String("QTabWidget")) {
            auto* w = new QTabWidget(parent);
            // Pages are made without a parent and addTab reparents each one; the tab text comes
            // from the page node itself.
            for (const QJsonValue& v : n[QStringLiteral("pages")].toArray())
                w->addTab(widget(v.toObject(), nullptr), v.toObject()[QStringLiteral("tab")].toString());
            // The current index is set once all pages exist.
            w->setCurrentIndex(n[QStringLiteral("current")].toInt());
            return w;
        }
        if (c == QLatin1String("QStackedWidget")) {
            auto* w = new QStackedWidget(parent);
            for (const QJsonValue& v : n[QStringLiteral("pages")].toArray())
                w->addWidget(widget(v.toObject(), nullptr));
            w->setCurrentIndex(n[QStringLiteral("current")].toInt());
            return w;
        }
        if (c == QLatin1String("QSplitter")) {
            auto* w = new QSplitter(Qt::Orientation(n[QStringLiteral("orientation")].toInt()), parent);
            for (const QJsonValue& v : n[QStringLiteral("pages")].toArray())
                w->addWidget(widget(v.toObject(), nullptr));
            QList<int> sizes;
            for (const QJsonValue& v : n[QStringLiteral("sizes")].toArray())
                sizes.append(v.toInt());
            // Sizes are set after every pane is added, in the order the writer read them.
            w->setSizes(sizes);
            return w;
        }
        if (c == QLatin1String("QScrollArea")) {
            auto* w = new QScrollArea(parent);
            // Resizability is set before the widget is placed; the writer writes at most one page,
            // so the loop places one widget at most.
            w->setWidgetResizable(n[QStringLiteral("resizable")].toBool());
            for (const QJsonValue& v : n[QStringLiteral("pages")].toArray())
                w->setWidget(widget(v.toObject(), nullptr));
            return w;
        }
        if (c == QLatin1String("QFrame"))
            return new QFrame(parent);
        // A plain QWidget serves for "QWidget" and for any class name not handled above.
        return new QWidget(parent);
    }

    // Builds an item view: its look from the grid object first, then either hands the list table
    // back without a model or fills a small grid from its written cells.
    QWidget* view(const QString& c, const QJsonObject& n, QWidget* parent)
    {
        const QJsonObject g = n[QStringLiteral("grid")].toObject();
        QAbstractItemView* w = nullptr;
        if (c == QLatin1String("QTreeView"))
            w = new QTreeView(parent);
        else if (c == QLatin1String("QListView"))
            w = new QListView(parent);
        else
            w = new QTableView(parent);
        w->setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy(g[QStringLiteral("hScroll")].toInt()));
        w->setVerticalScrollBarPolicy(Qt::ScrollBarPolicy(g[QStringLiteral("vScroll")].toInt()));
        const QJsonArray selection = g[QStringLiteral("selection")].toArray();
        w->setSelectionMode(QAbstractItemView::SelectionMode(selection.at(0).toInt()));
        w->setSelectionBehavior(QAbstractItemView::SelectionBehavior(selection.at(1).toInt()));
        w->setAlternatingRowColors(g[QStringLiteral("alternating")].toBool());
        auto* table = qobject_cast<QTableView*>(w);
        if (table) {
            // Absent header and grid flags default to shown and on, as Qt starts them.
            table->horizontalHeader()->setVisible(g[QStringLiteral("hHeader")].toBool(true));
            table->verticalHeader()->setVisible(g[QStringLiteral("vHeader")].toBool(true));
            if (g.contains(QStringLiteral("rowHeight")))
                table->verticalHeader()->setDefaultSectionSize(g[QStringLiteral("rowHeight")].toInt());
            table->setShowGrid(g[QStringLiteral("showGrid")].toBool(true));
            table->setWordWrap(g[QStringLiteral("wordWrap")].toBool(true));
        }
        // Only a table can be the list; the caller sets its model and then applies listGrid, for
        // example through dressColumns.
        if (table && n[QStringLiteral("name")].toString() == listView_) {
            list = table;
            listGrid = g;
            return w;
        }
        // A small grid shows its cells through a plain model of their texts.
        const QJsonArray cells = g[QStringLiteral("cells")].toArray();
        const int cols = g[QStringLiteral("columns")].toInt();
        // The model is parented to the view, so it goes when the view does; its row count is the
        // number of written rows, at most kSmallGridRows.
        auto* model = new QStandardItemModel(int(cells.size()), cols, w);
        QStringList headers;
        for (const QJsonValue& h : g[QStringLiteral("headers")].toArray())
            headers.append(h.toString());
        model->setHorizontalHeaderLabels(headers);
        for (qsizetype r = 0; r < cells.size(); ++r) {
            const QJsonArray row = cells.at(r).toArray();
            // Cells past the column count are ignored, and a short row leaves its last cells
            // empty.
            for (int col = 0; col < cols && col < row.size(); ++col)
                model->setItem(int(r), col, new QStandardItem(row.at(col).toString()));
        }
        w->setModel(model);
        if (table) {
            // Columns are dressed after setModel, since dressColumns reads the model's column
            // count and does nothing without one.
            dressColumns(table, g);
            const QJsonArray heights = g[QStringLiteral("heights")].toArray();
            for (qsizetype r = 0; r < heights.size() && r < cells.size(); ++r) {
                // Height 0 means hidden; any other value is set as the row's height.
                if (heights.at(r).toInt() == 0)
                    table->setRowHidden(int(r), true);
                else
                    table->setRowHeight(int(r), heights.at(r).toInt());
            }
            // Spans are set last, once the model has its rows and columns.
            for (const QJsonValue& v : g[QStringLiteral("spans")].toArray()) {
                const QJsonArray a = v.toArray();
                table->setSpan(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
            }
        }
        return w;
    }

    // A layout of the plan, made for `owner`'s controls: set on owner itself
    // when `into` is none, else returned to be added to the layout into.
    QLayout* layout(const QJsonObject& n, QWidget* owner, QLayout* into)
    {
        // For the "other" kind this returns null without reading items, since that layout's
        // widgets were written as free children.
        const QString kind = n[QStringLiteral("kind")].toString();
        QLayout* l = nullptr;
        QBoxLayout* box = nullptr;
        QGridLayout* gridLayout = nullptr;
        QFormLayout* form = nullptr;
        if (kind == QLatin1String("box")) {
            l = box = new QBoxLayout(QBoxLayout::Direction(n[QStringLiteral("direction")].toInt()));
            box->setSpacing(n[QStringLiteral("spacing")].toInt());
        } else if (kind == QLatin1String("grid")) {
            l = gridLayout = new QGridLayout;
            const QJsonArray s = n[QStringLiteral("spacing")].toArray();
            gridLayout->setHorizontalSpacing(s.at(0).toInt());
            gridLayout->setVerticalSpacing(s.at(1).toInt());
        } else if (kind == QLatin1String("form")) {
            l = form = new QFormLayout;
            const QJsonArray s = n[QStringLiteral("spacing")].toArray();
            form->setHorizontalSpacing(s.at(0).toInt());
            form->setVerticalSpacing(s.at(1).toInt());
        } else {
            return nullptr;
        }
        // Only the top layout is set on owner; a nested one is returned and added by the caller to
        // its parent layout.
        if (!into)
            owner->setLayout(l);
        const QJsonArray m = n[QStringLiteral("margins")].toArray();
        l->setContentsMargins(m.at(0).toInt(), m.at(1).toInt(), m.at(2).toInt(), m.at(3).toInt());
        l->setSizeConstraint(QLayout::SizeConstraint(n[QStringLiteral("constraint")].toInt()));
        for (const QJsonValue& v : n[QStringLiteral("items")].toArray()) {
            const QJsonObject item = v.toObject();
            const Qt::Alignment alignment(item[QStringLiteral("alignment")].toInt());
            const QJsonArray cell = item[QStringLiteral("cell")].toArray();
            QWidget* w = nullptr;
            QLayout* sub = nullptr;
            QSpacerItem* spacer = nullptr;
            if (item.contains(QStringLiteral("widget"))) {
                // Widgets are made with owner as parent, the widget the layouts belong to, so
                // nesting layouts adds no widget level.
                w = widget(item[QStringLiteral("widget")].toObject(), owner);
            } else if (item.contains(QStringLiteral("layout"))) {
                sub = layout(item[QStringLiteral("layout")].toObject(), owner, l);
                // A nested "other" layout yields null and is skipped.
                if (!sub)
                    continue;
            } else {
                // Writer writes only widgets, layouts and spacers, so an item without the first
                // two is read as a spacer.
                const QJsonArray s = item[QStringLiteral("spacer")].toArray();
                spacer = new QSpacerItem(s.at(0).toInt(), s.at(1).toInt(), QSizePolicy::Policy(s.at(2).toInt()),
                                         QSizePolicy::Policy(s.at(3).toInt()));
            }
            if (box) {
                const int stretch = item[QStringLiteral("stretch")].toInt();
                // addWidget and addLayout take the stretch but addSpacerItem does not; setStretch
                // on the newest item then gives every kind its written stretch.
                if (w)
                    box->addWidget(w, stretch, alignment);
                else if (sub)
                    box->addLayout(sub, stretch);
                else
                    box->addSpacerItem(spacer);
                // The newest item is at count() - 1 even when earlier items were skipped.
                box->setStretch(box->count() - 1, stretch);
            } else if (gridLayout) {
                // cell holds [row, column, rowSpan, columnSpan] as getItemPosition gave them.
                const int r = cell.at(0).toInt(), c = cell.at(1).toInt(), rs = cell.at(2).toInt(),
                          cs = cell.at(3).toInt();
                if (w)
                    gridLayout->addWidget(w, r, c, rs, cs, alignment);
                else if (sub)
                    gridLayout->addLayout(sub, r, c, rs, cs, alignment);
                else
                    gridLayout->addItem(spacer, r, c, rs, cs, alignment);
            } else {
                // For a form, cell holds [row, role].
                const int r = cell.at(0).toInt();
                const auto role = QFormLayout::ItemRole(cell.at(1).toInt());
                if (w)
                    form->setWidget(r, role, w);
                else if (sub)
                    form->setLayout(r, role, sub);
                else
                    form->setItem(r, role, spacer);
            }
        }
        // Row and column stretches are applied after the items have created the rows and columns.
        if (gridLayout) {
            const QJsonArray rows = n[QStringLiteral("rowStretch")].toArray();
            for (qsizetype r = 0; r < rows.size(); ++r)
                gridLayout->setRowStretch(int(r), rows.at(r).toInt());
            const QJsonArray cols = n[QStringLiteral("columnStretch")].toArray();
            for (qsizetype c = 0; c < cols.size(); ++c)
                gridLayout->setColumnStretch(int(c), cols.at(c).toInt());
        }
        return l;
    }

public:
    // The list view's grid object, for the caller to dress the list once it has a model.
    QJsonObject listGrid;

private:
    const QString listView_;
    // Ids to built widgets, filled as widgets are made and read by finish().
    std::map<int, QWidget*> byId_;
    // Labels with their buddies' ids, waiting for finish().
    std::vector<std::pair<QLabel*, int>> buddies_;
};

}  // namespace

// Applies written column widths to a table that already has a model: width 0 hides a column, a
// positive width is set, and a negative one, from views that are not tables, leaves the column
// alone. With widths [80, 0, -1], column 0 gets 80 pixels, column 1 is hidden and column 2 keeps
// its width. Columns beyond either the model or the array are untouched.
void dressColumns(QTableView* table, const QJsonObject& grid)
{
    const QJsonArray widths = grid[QStringLiteral("widths")].toArray();
    const int cols = table->model() ? table->model()->columnCount() : 0;
    for (int c = 0; c < cols && c < widths.size(); ++c) {
        const int width = widths.at(c).toInt();
        if (width == 0)
            table->setColumnHidden(c, true);
        else if (width > 0)
            table->setColumnWidth(c, width);
    }
}

namespace {

// Declared ahead because controlsOf and layoutOf call each other.
void controlsOf(const QJsonObject& n, QString& out, int depth);

// Appends a line naming the layout kind at depth spaces, then its items one level deeper; a spacer
// gets a line of its own.
void layoutOf(const QJsonObject& l, QString& out, int depth)
{
    out += QString(depth, u' ') + QStringLiteral("layout ") + l[QStringLiteral("kind")].toString() + u'\n';
    for (const QJsonValue& v : l[QStringLiteral("items")].toArray()) {
        const QJsonObject item = v.toObject();
        if (item.contains(QStringLiteral("widget")))
            controlsOf(item[QStringLiteral("widget")].toObject(), out, depth + 1);
        else if (item.contains(QStringLiteral("layout")))
            layoutOf(item[QStringLiteral("layout")].toObject(), out, depth + 1);
        else
            out += QString(depth + 1, u' ') + QStringLiteral("spacer\n");
    }
}

// One line per control with class, name and text, each missing key giving an empty field; then its
// combo items or menu titles, a small grid's cells one per line, its layout, and last its free
// children and pages.
void controlsOf(const QJsonObject& n, QString& out, int depth)
{
    out += QString(depth, u' ') + n[QStringLiteral("class")].toString() + u' ' + n[QStringLiteral("name")].toString()
           + u' ' + n[QStringLiteral("text")].toString() + u'\n';
    for (const QJsonValue& v : n[QStringLiteral("items")].toArray())
        out += QString(depth + 1, u' ') + v.toString() + u'\n';
    const QJsonObject grid = n[QStringLiteral("grid")].toObject();
    for (const QJsonValue& row : grid[QStringLiteral("cells")].toArray())
        for (const QJsonValue& cell : row.toArray())
            out += QString(depth + 1, u' ') + cell.toString() + u'\n';
    if (n.contains(QStringLiteral("layout")))
        layoutOf(n[QStringLiteral("layout")].toObject(), out, depth + 1);
    // The tab texts of tab pages are not printed; only the pages' own nodes are.
    for (const QString& key : {QStringLiteral("children"), QStringLiteral("pages")})
        for (const QJsonValue& v : n[key].toArray())
            controlsOf(v.toObject(), out, depth + 1);
}

}  // namespace

// Renders a plan as indented text, the title on the first line and the window tree below it, one
// space of indent per level.
QString controls(const QJsonObject& plan)
{
    QString out = plan[QStringLiteral("title")].toString() + u'\n';
    controlsOf(plan[QStringLiteral("window")].toObject(), out, 0);
    return out;
}

QJsonObject describe(QWidget* window, const QString& listView)
{
    // A fresh Writer per call, so ids start at 1 for each window described.
    Writer writer(listView);
    QJsonObject plan;
    // The window is written as top so its own hidden state is left out.
    plan[QStringLiteral("window")] = writer.widget(window, true);
    plan[QStringLiteral("title")] = window->windowTitle();
    plan[QStringLiteral("size")] = sizeOf(window->size());
    // The application font is stored so build() can restore it before any control is made.
    plan[QStringLiteral("font")] = QApplication::font().toString();
    return plan;
}

// Writes compact JSON, replacing any existing file; true only when the file opens and every byte
// is written.
bool save(const QString& file, const QJsonObject& plan)
{
    QFile out(file);
    const QByteArray bytes = QJsonDocument(plan).toJson(QJsonDocument::Compact);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// Gives an empty object when the file cannot be opened, and also when its contents do not parse or
// are not a JSON object.
QJsonObject load(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

Built build(const QJsonObject& plan, const QString& listView)
{
    // The program's interface face and size, for every text.
    QFont font;
    // The font is set only when the stored string parses, and before building, so every control
    // without its own font takes it.
    if (font.fromString(plan[QStringLiteral("font")].toString()))
        QApplication::setFont(font);
    Builder builder(listView);
    Built built;
    // The window is built with no parent, so it is a top-level window.
    built.window = builder.widget(plan[QStringLiteral("window")].toObject(), nullptr);
    // Buddies are linked only after the whole tree exists.
    builder.finish();
    built.window->setWindowTitle(plan[QStringLiteral("title")].toString());
    // The size is set on the window directly, since the builder applies written geometry only to
    // free children.
    built.window->resize(sizeFrom(plan[QStringLiteral("size")]));
    // list stays null when no table carried the list view's name.
    built.list = builder.list;
    built.listGrid = builder.listGrid;
    return built;
}

}  // namespace WindowPlan
