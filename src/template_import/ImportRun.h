#pragma once

#include "order_rules/OrderSave.h"
#include "platform/AppError.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QVariant;

// The import run: the ticked template orders entered as orders of the
// patient, row by row, each checked first; the failures collected into one
// message.
namespace TemplateImport {

// One row of the template order list as the run reads it (row counts from 1).
struct RunRow {
    bool ticked = false;
    QString orderNoCell;
    QString subNoCell;
};

// What the import window holds for the run.
struct RunContext {
    QString templateNo;
    QString patientId;
    qint16 visitId = 0;
    QString patientDept;  // the patient's department, sent as the ordering one
    QString chargeType;
    QString enterDoctor;
    QString startTimeText;
    // When the window chose the template, by the store's clock: a template
    // order another workstation imported for the patient since then is not
    // entered again.
    QDateTime chosenAt;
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

// The rows from top to bottom: a row already recorded as imported is passed
// over, so a second run of the same rows enters nothing. A refused row adds
// its message and the run goes on; a failure numbered -1 too; any other
// failure ends the run (stoppedBy), and what was entered stays.
RunResult runImport(const RunContext& context, const std::vector<RunRow>& rows, const ShowEntered& show);

// The store's clock (the time the import record is written by).
QDateTime storeNow();

// Which template order an entry imports, and since when the importing
// window holds its template (by the store's clock; invalid: no check).
struct TemplateOrderNote {
    QString templateNo;
    qint16 orderNo = 0;
    qint16 subNo = 0;
    QDateTime chosenAt;
};

// A template order another workstation imported for the patient since the
// template was chosen here: nothing was entered.
class ImportedElsewhere : public AppError
{
public:
    ImportedElsewhere();
};
QString importedElsewhereMessage();

// Enters a template order as the patient's order (args as the order server
// takes them) and notes it in the store's record of imports, in one
// transaction; nullopt when the server stored nothing. Raises
// ImportedElsewhere, entering nothing, when another workstation imported it
// for the patient since note.chosenAt.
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
    double linePrice = 0;
    double lineAmount = 0;
    // The pharmacy's answer (drug lines only).
    double dispAmount = 0;
    double answerPrice = 0;
    double purchasePrice = 0;
};
struct LinePriced {
    double price = 0;
    double quantity = 0;
};
// Drug lines at the pharmacy's price (the purchase price for "济困"), other
// lines at their price times the fee rate; a price of 0 is sent as 1.
// feeRate is asked only for a line that needs it.
LinePriced priceLine(const LineInput& line, const QString& chargeType, const std::function<double()>& feeRate);

}  // namespace TemplateImport
