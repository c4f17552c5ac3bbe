#pragma once

#include <QString>
#include <QtGlobal>

// The tick column of the template order list: a sub-order is ticked only
// with its main order, and unticking a main order unticks its sub-orders.
namespace TemplateImport {

// The list as the rules see it: rows 1 to rows() - 1 (row 0 is the header),
// each with its tick and its template order and sub number cells.
class TickList
{
public:
    virtual ~TickList() = default;
    virtual int rows() const = 0;
    virtual bool ticked(int row) const = 0;
    virtual void setTicked(int row, bool ticked) = 0;
    virtual QString orderNoCell(int row) const = 0;
    virtual QString subNoCell(int row) const = 0;
};

// A cell's number: its leading number to the nearest whole number, halves to
// even; 0 for a text that is no number or does not fit 16 bits.
qint16 cellNumber(const QString& text);

// Whether one of the rows 1 to lastRow is the ticked main order (sub number
// 1) of that template order number.
bool isMainOrderTicked(const TickList& list, qint16 orderNo, int lastRow);

// A click on the tick of `row` (or Space on it): a ticked row is unticked,
// a main order with the sub-orders right below it; an unticked main order is
// ticked, a sub-order only when its main order is ticked at or above it.
void toggleTick(TickList& list, int row);

// "全选(&S)": every row, sub-orders too, whatever their main orders.
void tickAll(TickList& list);

}  // namespace TemplateImport
