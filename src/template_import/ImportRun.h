#pragma once

#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderSave.h"
#include "order_rules/TemplateOrderList.h"
#include "servers/ItemRecords.h"
#include "platform/AppError.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QVariant;

// The import run: the ticked template orders entered as orders of the
// patient, row by row, each checked first; the failures collected into one
// message.
namespace TemplateImport {

// What the import window holds for the run.
struct RunContext {
    QString templateNo;
    QString patientId;
    qint16 visitId = 0;
    QString patientDept;  // the patient's department, sent as the ordering one
    QString chargeType;
    QString enterDoctor;
    QString startTimeText;
};

// A template order the order server accepted.
struct EnteredOrder {
    int row = 0;
    qint16 templateOrderNo = 0;
    qint16 templateSubNo = 0;
    qint32 orderNo = 0;
    qint32 subNo = 0;
    QString orderText;
};

struct RunResult {
    QString messages;                    // the row messages, each ending in CR LF
    std::vector<EnteredOrder> entered;   // in row order
    std::optional<AppError> stoppedBy;   // the failure that ended the run early
};

// Shows an entered order in the order list; false (or a raised failure) when
// it could not be shown. The order is recorded as imported before.
using ShowEntered = std::function<bool(const EnteredOrder&)>;

// The ticked lines of the template order list, from top to bottom (row r of
// the messages is lines[r - 1]): a line already recorded as imported is
// passed over, so a second run of the same lines enters nothing (the window
// asks beforehand about lines the store holds as imported, and records those
// the nurse does not want entered again). knownImports holds, line by line,
// how many imports of its template order the store held for the visit when
// the nurse chose to enter it (again); a line past its end, none. A refused
// line adds its message and the run goes on; a failure numbered -1 too; any
// other failure ends the run (stoppedBy), and what was entered stays.
RunResult runImport(const RunContext& context, std::span<const TemplateList::TemplateLine> lines,
                    const std::vector<int>& knownImports, const ShowEntered& show);

// One import of a template order into the patient's visit, as the store
// records it: the template order and the order it became.
struct PastImport {
    qint16 templateOrderNo = 0;
    qint16 templateSubNo = 0;
    qint32 orderNo = 0;
    qint32 subNo = 0;
    QDateTime when;
};
// The store's record of what was imported from the template for the
// patient's visit, by any workstation and any earlier opening, oldest first.
std::vector<PastImport> pastImports(const QString& patientId, qint16 visitId, const QString& templateNo);
// Those of one template order.
std::vector<PastImport> importsOf(const std::vector<PastImport>& all, qint16 templateOrderNo, qint16 templateSubNo);

// Ticked template orders the store already holds as imported for the visit,
// named as the nurse knows them ("第2行(…)" in the list, the order text in
// the editor).
struct ImportedBefore {
    QString label;
    std::vector<PastImport> imports;
};
// The question before any of them is entered again (answered Yes or No,
// No by default).
QString importedBeforeQuestion(const std::vector<ImportedBefore>& orders);
int importedBeforeButtons();

// Which template order an entry imports, and how many imports of it for the
// patient's visit the nurse knew of when she chose to enter it.
struct TemplateOrderNote {
    QString templateNo;
    qint16 orderNo = 0;
    qint16 subNo = 0;
    int knownImports = 0;
};

// The template order was imported for the patient's visit after the nurse
// was shown what was imported (by another workstation, or another opening of
// the window): nothing was entered.
class ImportedMeanwhile : public AppError
{
public:
    explicit ImportedMeanwhile(const PastImport& latest);
};

// Enters a template order as the patient's order (args as the order server
// takes them) and notes it in the store's record of imports, in one
// transaction; nullopt when the server stored nothing. Raises
// ImportedMeanwhile, entering nothing, when the store holds more imports of
// it for the visit than note.knownImports.
std::optional<StoredOrderNumbers> enterImportedOrder(OrdersRule& rule, const EnterOrderArguments& args,
                                                     const TemplateOrderNote& note);

// "第<row>行(<text>)：<reason>" and a line end.
QString rowMessage(int row, const QString& orderText, const QString& reason);

// The start time box's text as a date-time; nothing when it is none.
std::optional<QDateTime> startTimeOf(const QString& text);

// What the list of entered rows reads at the end of a run that stopped.
QString enteredRowsNote(const std::vector<EnteredOrder>& entered);

// The price and quantity of one charge line of a normally billed order.
struct LineInput {
    bool drugLine = false;    // a drug order's line of class A or B
    bool longTerm = false;
    bool ownDrug = false;     // the line's item code is the order's
    double linePrice = 0;     // as the template stores them
    double lineAmount = 0;
    DispenseAnswer answer;    // the pharmacy's (drug lines only)
    // Any other line: its item's price-list row now; nullopt when the list
    // no longer holds it.
    std::optional<PriceListEntry> listed;
};
struct LinePriced {
    double price = 0;
    double quantity = 0;
};
// Priced as the order editor prices the same lines: the order's own drug at
// the pharmacy's price now (the purchase price for "济困"), another line at
// its list price now times the fee rate. A line the list prices by hand (or
// no longer lists) keeps the template's price times the fee rate, and
// another drug's line its template price. A price of 0 is sent as 1.
// feeRate is asked only for a line that needs it.
LinePriced priceLine(const LineInput& line, const QString& chargeType, const std::function<double()>& feeRate);

}  // namespace TemplateImport
