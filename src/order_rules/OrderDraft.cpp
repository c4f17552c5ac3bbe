/*
 * Maps the billing and type indexes to the texts their boxes show, and recognises route lines by
 * their mark. It also compares two entries while ignoring the patient they were opened for. The
 * rest formats and tests time-box texts and resets a draft's order fields for a new entry.
 */
#include "order_rules/OrderDraft.h"

#include "platform/VbValue.h"

QString billingText(int index)
{
    switch (index) {
    case BillingNormal: return QStringLiteral("正常计价");
    case BillingSelfBrought: return QStringLiteral("自带药");
    case BillingNone: return QStringLiteral("不计价");
    default: return QString();
    }
}

bool ChargeLine::isRouteLine() const
{
    // Trimmed and upper-cased, so " adminitem" also counts as a route mark.
    return UCase(Trim(cells[CostRouteMark])) == QLatin1String("ADMINITEM");
}

QString OrderDraft::typeText() const
{
    switch (typeIndex) {
    case OrderLongTerm: return QStringLiteral("长期");
    case OrderTemporary: return QStringLiteral("临时");
    default: return QString();
    }
}

QString OrderDraft::billingText() const
{
    return ::billingText(billingIndex);
}

// b is copied and given a's patient, visit and charge type, so the comparison covers only what the
// nurse entered.
bool sameEntry(const OrderDraft& a, const OrderDraft& b)
{
    // The patient comes with the opening, not from the nurse's typing.
    OrderDraft other = b;
    other.patientId = a.patientId;
    other.visitId = a.visitId;
    other.chargeType = a.chargeType;
    return a == other;
}

QString timeBoxText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool stopTimeIsEmpty(const QString& text)
{
    // An empty text passes at once, and so does "0000-00-00 00:00".
    for (const QChar c : text) {
        if (c != u'0' && c != u'-' && c != u':' && c != u' ')
            return false;
    }
    return true;
}

void clearOrderFields(OrderDraft& draft, const QDateTime& now, const QString& nurse)
{
    draft.startTimeText = timeBoxText(now);
    draft.orderText.clear();
    draft.itemCode.clear();
    draft.selfBrought = false;
    draft.dosageText.clear();
    draft.administration.clear();
    draft.durationText.clear();
    draft.durationUnits.clear();
    draft.frequency.clear();
    // "0" rather than empty: the unit no frequency has chosen yet.
    draft.freq = FrequencyValues{0, 0, QStringLiteral("0")};
    draft.performSchedule.clear();
    draft.doctorNote.clear();
    // -1 means no billing is chosen until the nurse or the item picks one.
    draft.billingIndex = -1;
    draft.nurse = nurse;
    draft.stopTimeText = StopTimeNone;
    draft.stopDoctor.clear();
    draft.lines.clear();
    draft.performByName.clear();
    draft.performByCode.clear();
}
