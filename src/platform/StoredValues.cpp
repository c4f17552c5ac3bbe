/*
 * Stores the stored values a load could not convert in a per-thread stack of scopes. Each
 * StoredValueFaults links to the scope that was innermost when it was made, note() adds to the
 * current innermost one, and an ending scope passes its faults outward. noteStoredFault is the
 * readers' catch path: it notes a conversion failure while a scope lives, and otherwise raises it
 * with the value's place added.
 */
#include "platform/StoredValues.h"

#include "platform/VbValue.h"

namespace {

// The innermost scope of this thread: a load runs on the thread that shows it.
thread_local StoredValueFaults* innermost = nullptr;
// Counts every note() made while a scope lives, including repeats of a field and the hand-over of
// an ending scope's faults to its outer one.
thread_local quint64 noted = 0;

// A stored text can be a whole page; the message shows its start.
constexpr qsizetype kShownLength = 40;

}  // namespace

StoredValueFaults::StoredValueFaults() : outer_(innermost) { innermost = this; }

StoredValueFaults::~StoredValueFaults()
{
    // The outer scope is restored before re-noting, so note() below adds to the outer scope and
    // not to this one; the outer then drops any field it already holds.
    innermost = outer_;
    if (outer_)
        for (const StoredValueFault& f : faults_)
            note(f);
}

bool StoredValueFaults::note(const StoredValueFault& fault)
{
    if (!innermost)
        return false;
    ++noted;
    // A field met twice keeps only its first fault, yet the call still counts and returns true.
    for (const StoredValueFault& f : innermost->faults_)
        if (f.where == fault.where)
            return true;
    innermost->faults_.append(fault);
    return true;
}

quint64 StoredValueFaults::notedCount() { return noted; }

QString StoredValueFaults::message(const QString& whose) const
{
    if (faults_.isEmpty())
        return QString();
    QString text = whose + QStringLiteral("的以下数据不能按其类型读取，已空出或按原样显示，其余照常调入：");
    for (const StoredValueFault& f : faults_)
        text += QStringLiteral("\n%1：“%2”（%3）").arg(f.where, f.stored, f.reason);
    text += QStringLiteral("\n请通知信息科核对修正。");
    return text;
}

void noteStoredFault(const AppError& error, const QString& where, const QVariant& stored)
{
    // Any other error passes on unchanged, so only a type mismatch or an overflow reads blank.
    if (!isConversionFailure(error))
        throw error;
    if (!StoredValueFaults::note({where, storedValueText(stored), error.Description, error.Number}))
        throw AppError(error.Number, error.Source, error.Description + storedValuePlace(where, stored));
}

bool isConversionFailure(const AppError& error)
{
    return error.Number == ErrNo::TypeMismatch || error.Number == ErrNo::Overflow;
}

QString storedValueText(const QVariant& stored)
{
    const QString text = textOrEmpty(stored);
    // The cut is counted in UTF-16 units: a 100-unit text shows its first 40 units and "…".
    return text.size() > kShownLength ? text.left(kShownLength) + QStringLiteral("…") : text;
}

QString storedValuePlace(const QString& where, const QVariant& stored)
{
    return QStringLiteral("（%1：“%2”）").arg(where, storedValueText(stored));
}

QString storedWorthText(Currency price, double quantity)
{
    return QStringLiteral("%1 × %2").arg(price.toString(), textOrEmpty(QVariant(quantity)));
}

QString storedWorthText(Currency price, Currency quantity)
{
    return QStringLiteral("%1 × %2").arg(price.toString(), quantity.toString());
}
