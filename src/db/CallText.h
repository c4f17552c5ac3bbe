#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

// Stored-procedure calls reach the SQL execution server in two shapes:
//   "ordadm.dbo.up_x('P001',3,'')"            the call text of ExecuteProcedure
//   "Exec inpbill.dbo.up_y 'P001',2,'123'"     a batch, with or without Exec,
//   "phamstorenew..up_z '1','2024-05-01'"      also with db..name
// Both name the procedure and give its arguments positionally: texts in single
// quotes ('' for a quote inside), numbers bare, NULL. Neither is ever run as
// SQL text by the embedded store: the call goes to the registered procedure.
namespace CallText {

enum class Form {
    Parenthesised,  // name(args)
    Batch,          // [Exec] name args
};

struct Call
{
    QString name;       // as written, brackets removed: "ordadm.dbo.up_order_PFinds"
    QVariantList args;  // QString, qlonglong, double or Null
    Form form;
};

// Either form, or nullopt when the text is not a procedure call (ordinary SQL,
// or a malformed argument list).
std::optional<Call> recognise(const QString& text);

// A text argument for a call text (also an SQL string literal): in single
// quotes, a quote inside doubled, so that nothing in the text ends it.
QString quoted(const QString& text);

// As ExecuteProcedure receives it: raises AppError (5, invalid procedure call)
// when the text is no call of either form.
Call parse(const QString& text);

} // namespace CallText
