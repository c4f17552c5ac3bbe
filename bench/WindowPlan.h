#pragma once

#include <QJsonObject>
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

// The yardstick window of a task: the controls a program's window holds,
// written down from the window as a nurse has it when its list is painted,
// and built again from plain Qt widgets in the same layout.
//
// Each control is written as the plain Qt class it is made of (a grid as a
// QTableView, a box of choices as a QComboBox, a frame as a QFrame, ...)
// with what it shows (its text, its items, its title, a small grid's cells)
// and its place: the layouts of each window and frame with their margins,
// spacings, stretches and grid cells, and the sizes the window fixed. The
// plain window shows the same texts in the same face and size, and its list
// (the view of the name given) paints the list's rows through whatever model
// the yardstick gives it. None of the program's classes are built.
namespace WindowPlan {

// The window's controls, its list being the view named `listView`.
QJsonObject describe(QWidget* window, const QString& listView);
bool save(const QString& file, const QJsonObject& plan);
QJsonObject load(const QString& file);

// The same window of plain Qt widgets, not yet shown; `list` is its list's
// view, given no model. Nothing when the plan holds no such view.
struct Built {
    QWidget* window = nullptr;
    QTableView* list = nullptr;
    QJsonObject listGrid;  // the list's look, for dressColumns once it has its model
};
Built build(const QJsonObject& plan, const QString& listView);
// The controls of a plan in order, each as its class and what it shows,
// with the layouts that hold them: two windows of the same controls in the
// same layout give the same text.
QString controls(const QJsonObject& plan);

// The grid's column widths (a hidden column hidden), for a view that has
// its model.
void dressColumns(QTableView* table, const QJsonObject& grid);

}  // namespace WindowPlan
