#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/ServerObject.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace RowShape {
class ShapedRow;
}

// The ward's charge-sheet templates: named lists of price items with their
// amounts, which the charge sheet copies into a patient's charges.

// Feldspur.TempletMaster: the templates of a ward.
class TempletMaster : public ServerObject
{
public:
    static constexpr const char* ProgId = "Feldspur.TempletMaster";
    QString progId() const override;

    // The ward's templates by number: Name, templeno, MakeDept, input_Code
    // (texts, never Null).
    Recordset FindRByDept(const QString& wardCode);
    // The same templates handed over one at a time as the texts of
    // templeno, name, make_dept and input_code (a Null as nullopt), valid
    // while `row` runs: for the tree that makes its nodes of them.
    void readByDept(const QString& wardCode, const std::function<void(RowTexts texts)>& row);
};

// Feldspur.TempletDetail: the items of one template.
class TempletDetail : public ServerObject
{
public:
    static constexpr const char* ProgId = "Feldspur.TempletDetail";
    QString progId() const override;

    // The template's items in their stored order: item_class, NO, Item_Name,
    // Item_Code, Item_Spec, Item_Unit, Amount, Price (Currency), performed.
    // The number matches without regard to trailing blanks.
    Recordset FindR(const QString& templeNo);
    // The same items handed over one at a time as they are read (see
    // RowShape::eachRow), fields in the order above: for the grid that
    // shows them and keeps no set.
    void eachItem(const QString& templeNo, const std::function<void(RowShape::ShapedRow& row)>& row);
};

// The fields of a template's item, in the order the detail server gives them.
namespace TemplateItemField {
enum : int { Class = 0, No, Name, Code, Spec, Unit, Amount, Price, Performed };
}

// One item as the maintenance window hands it over, in the order of its
// fields.
struct TemplateItem {
    QString itemClass;
    QString itemCode;
    QString itemName;
    QString itemSpec;
    QString itemUnit;
    QString performed;
    Currency price;   // to the four places the store keeps
    float amount = 0;
};
using TemplateItems = std::vector<TemplateItem>;

// A stored template as a workstation read it: a save checks that the store
// still holds it so, so that two workstations changing one template never
// silently overwrite each other.
struct TemplateState {
    QString name;
    QString makeDept;
    QString inputCode;
    TemplateItems items;
};

// Wyncote.TempleRules: stores and deletes templates.
class TempleRules : public ServerObject
{
public:
    static constexpr const char* ProgId = "Wyncote.TempleRules";
    QString progId() const override;

    // Stores a template with all its items in one transaction: an empty
    // number makes a new template (the next free number, returned); an
    // existing number has its header and every item replaced, and keeps its
    // ward. A new template belongs to `wardCode` when given, else to the ward
    // of its making department, else to that department itself. A number that
    // no longer exists (deleted at another workstation) raises an error
    // rather than bringing the template back unasked. Given `readAs`, a
    // template stored otherwise meanwhile (changed at another workstation)
    // raises an error and nothing is stored.
    QString Add(const QString& templeNo, const QString& name, const QString& deptCode, const QString& inputCode,
                const TemplateItems& items, const QString& wardCode = QString(),
                const std::optional<TemplateState>& readAs = std::nullopt);
    // The template as stored now; nullopt when there is none.
    static std::optional<TemplateState> storedState(Connection& db, const QString& templeNo);
    // Deletes the template with its items.
    void Delete(const QString& templeNo);
};
