#pragma once

#include "platform/Currency.h"
#include "servers/ChargeTemplates.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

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

// A sum of a template's money as the picker's grid shows it: two decimals
// ("12.50", "6.00", "0.00").
QString templateMoneyText(Currency amount);

// A template's item as the maintenance window keeps it behind its grid, as
// read or as the nurse entered it: the grid shows each cell's text of it
// (templateLineText), and a text typed or written into a cell goes into it
// (takeTemplateLineText).
struct TemplateLine {
    QString no;          // 序号: the stored number, or the row's when added
    QString className;   // as shown; the class is classCode's
    QString itemName;
    QString itemSpec;
    QString itemCode;
    QString itemUnit;
    QString classCode;
    Currency price;
    // As read, or as typed (readTypedQuantity); none: not entered.
    std::optional<double> amount;
    QString deptName;    // 执行科室
    QString deptCode;

    bool operator==(const TemplateLine&) const = default;
};

// A cell of the maintenance grid (TemplateCol) of a line; the price with
// the places the price list keeps (shownPrice), the amount as CStr shows
// the number (blank when none).
QString templateLineText(const TemplateLine& line, int col);
// A text typed or written into a cell of the line, taken into it: a price
// as a typed price is read (readTypedPrice; blank is 0), an amount as a
// typed quantity (readTypedQuantity; blank is none); a text either reader
// refuses leaves the line's as it was. False for a column the line keeps
// nothing of.
bool takeTemplateLineText(TemplateLine& line, int col, const QString& text);
// The line without its item (name, 规格, code, unit, department): price 0,
// amount 1, its class kept.
void clearTemplateItem(TemplateLine& line);

// The items a save hands to the rules server: every line whose amount is
// above 0 and that names an item code, in order. A line
// that names an item and is left out for its amount goes to `notStored`,
// as the line that tells the nurse so, by its grid row ("第2行 拆线:
// 数量不大于0"); a blank line is no item and is not told.
TemplateItems templateItemsOf(const std::vector<TemplateLine>& lines, QStringList* notStored = nullptr);

// A template's item as the picker keeps it behind its grid: the line as
// read, with the nurse's tick, quantity and performing department, and the
// total read. The grid shows each cell's text of it (pickerItemText), and a
// text typed or written into a cell goes into it (takePickerItemText).
struct PickerItem {
    bool ticked = false;
    TemplateLine line;   // its price is not kept: the total is shown
    // The price × amount read, shown under 单价; none (shown blank) where
    // the line's worth could not be read.
    std::optional<Currency> total;
};

// A cell of the picker grid (PickCol) of an item: its tick "1" or "0", the
// total with two decimals (templateMoneyText), its line's parts as the
// maintenance grid shows them.
QString pickerItemText(const PickerItem& item, int col);
// A text typed or written into a cell of the item, taken into it: a tick is
// a number other than 0 or "True". False for the total, which is not typed.
bool takePickerItemText(PickerItem& item, int col, const QString& text);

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
