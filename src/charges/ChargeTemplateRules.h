#pragma once

#include "servers/ChargeTemplates.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class Currency;
struct PriceClass;

// The maintenance window keeps a template's number, making department and
// input code in its tree node as "12|0301|hlf".
// The parts are UTF-8 texts as the store keeps them; appendTemplateTag
// writes the tag's UTF-8 after what `tag` holds.
QString makeTemplateTag(QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode);
void appendTemplateTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode);

// Splits a node's tag: the number before the first "|", the department
// between the first and the second, the input code after the second (it may
// hold "|" itself). A tag with fewer than two "|" raises error 5; what was
// split off before stays in the outputs.
void SplitTemplateTag(QString& templeNo, QString& makeDept, QString& inputCode, const QString& tag);

// The class drop-down list of the item grids: "|#1;name<tab>1|#2;…", so a
// class picked from it reaches the cell as its position in the table.
QString classDropDownList(const std::vector<PriceClass>& classes);

// A template's money as the item grids show it: two decimals ("12.50",
// "6.00", "0.00").
QString templateMoneyText(Currency amount);

// The items a save hands to the rules server: every row 1..rows-1 whose
// amount (its leading number) is above 0 and that names an item code, in
// row order. `cell(row, col)` reads the maintenance grid's columns. A row
// that names an item and is left out for its amount goes to `notStored`, as
// the line that tells the nurse so ("第2行 拆线: 数量不大于0"); a blank row
// is no item and is not told.
TemplateItems templateItemsOf(int rows, const std::function<QString(int row, int col)>& cell,
                              QStringList* notStored = nullptr);

// The maintenance grid's columns.
namespace TemplateCol {
enum : int {
    No = 0,
    ClassName = 1,
    ItemName = 2,
    Spec = 3,
    Code = 4,
    Unit = 5,
    ClassCode = 6,
    Price = 7,
    Amount = 8,
    Dept = 9,
    DeptCode = 10,
};
}

// The picker grid's columns.
namespace PickCol {
enum : int {
    Tick = 0,
    ClassName = 1,
    ItemName = 2,
    Spec = 3,
    Code = 4,
    Unit = 5,
    Total = 6,
    Amount = 7,
    ClassCode = 8,
    Dept = 9,
    DeptCode = 10,
};
}
