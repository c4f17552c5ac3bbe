#pragma once

#include "RawQuery.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// The raw side of a row that shows a pick list: beside its statements, the
// list a plain Qt program would show for their rows. A plain QDialog with a
// QTreeView and the dialog's buttons over a minimal table model of the texts
// the statements read (code, name, input code), under the program's title,
// at its size, the first row current and the columns sized to the rows in
// view, as the program's list shows them. It is kept for a window of its
// own, shown as the nurse's window is, and hidden between calls, as the
// program keeps its list.
class BarePickList
{
public:
    // The columns of a statement whose rows the list holds, in the list's order.
    static const QStringList& columns();

    // The host window shown (waitExposed: until the display painted it) and
    // the list built, shown once and hidden.
    BarePickList(const QString& title, const std::function<void(QWidget&)>& waitExposed);
    ~BarePickList();
    BarePickList(const BarePickList&) = delete;
    BarePickList& operator=(const BarePickList&) = delete;

    // The statements run, the texts of the rows of those that read columns()
    // kept as the list's rows, in the order read (the bench checks that they
    // are the rows the program listed). Answers what run() would.
    RawQuery::Read read(RawQuery::Prepared& statements);
    // The rows read, and a text of one (0 code, 1 name, 2 input code).
    qint64 rows() const;
    QString text(qint64 row, int column) const;
    // The rows read shown: the list shown until painted, then hidden and its
    // rows let go. Answers the rows it listed.
    qint64 show();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
