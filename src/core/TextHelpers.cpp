#include "core/TextHelpers.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/GetPhonetic.h"

#include <optional>

QString SqlQuote(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    for (const QChar c : text) {
        quoted += c;
        if (c == QLatin1Char('\''))
            quoted += c;
    }
    return quoted;
}

QString GetPinyinHead(const QString& text)
{
    try {
        auto phonetic = createOrRaise<GetPhonetic>(QStringLiteral("GetPinyinHead"));
        return phonetic->GetHead(text);
    } catch (...) {
        ShowError(currentError());
        return QString();
    }
}

namespace {

[[noreturn]] void subscriptOutOfRange()
{
    throw AppError(9, programTitle(), QStringLiteral("下标越界"));
}

const QVariant& cell(const std::vector<QVariant>& entry, std::size_t index)
{
    if (index >= entry.size())
        subscriptOutOfRange();
    return entry[index];
}

QString textOf(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? CStr(v) : QString();
}

// The number an imported-order value's text begins with, as a 16-bit
// integer; nothing when it does not fit.
std::optional<qint16> numberOf(const QVariant& v)
{
    try {
        return CInt(Val(textOf(v)));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

QString GetCodeName(const QString& code)
{
    // Nothing fills the table, and the pharmacy takes the department's code
    // itself: an unknown code (or no table) stands for itself.
    try {
        const QString wanted = Trim(code);
        for (const std::vector<QVariant>& entry : gCodeNames) {
            if (Trim(textOf(cell(entry, 0))) == wanted)
                return Trim(textOf(cell(entry, 1)));
        }
        return code;
    } catch (...) {
        ShowError(currentError());
        return QString();
    }
}

bool GetImportedOrderNo(qint16 templateOrderNo, qint16& newOrderNo)
{
    if (!gHasImportedOrders)
        return false;
    for (const ImportedOrder& imported : gImportedOrders) {
        const std::optional<qint16> orderNo = numberOf(imported.TemplateOrderNo);
        const std::optional<qint16> subNo = numberOf(imported.TemplateSubNo);
        if (!orderNo || !subNo || *orderNo != templateOrderNo || *subNo != 1)
            continue;
        // A new number that cannot be read would hand the caller whatever
        // number it held before, as if it were the imported order's.
        const std::optional<qint16> newNo = numberOf(imported.NewOrderNo);
        if (!newNo)
            continue;
        newOrderNo = *newNo;
        return true;
    }
    return false;
}
