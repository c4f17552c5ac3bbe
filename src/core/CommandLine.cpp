/*
 * Reads the host program's command line and takes its comma-ended fields from the front. The raw
 * arguments are joined and decoded as UTF-8 when they are exactly that, else as the ANSI code
 * page. A field without its comma raises error 5 through missingComma. The visit number is
 * converted with an error text that names it.
 */
#include "core/CommandLine.h"

#include "platform/AppError.h"
#include "platform/CodePage.h"
#include "platform/ShownText.h"
#include "platform/VbValue.h"

namespace {

[[noreturn]] void missingComma(const QString& what, const QString& rest)
{
    // The rest is shown cut short: it may carry a patient's id, and a whole
    // garbled line helps nobody reading the log.
    const QString shown = shownText(rest, 40);
    throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                   QStringLiteral("命令行格式错误: ")
                       + (what.isEmpty() ? QStringLiteral("字段") : what)
                       + QStringLiteral("缺少结束的逗号(剩余部分: \"") + shown + QStringLiteral("\")"));
}

} // namespace

QString commandLineFromArguments(const QList<QByteArray>& arguments)
{
    const QByteArray line = arguments.join(' ');
    // Only bytes that are fully valid UTF-8 are read as UTF-8; anything else falls back to GBK
    // through fromAnsi.
    if (std::optional<QString> text = fromUtf8Exact(line))
        return *text;
    return fromAnsi(line);
}

QString CommandLineRest::takeField(const QString& what) const
{
    const qsizetype comma = rest_.indexOf(QLatin1Char(','));
    if (comma < 0)
        missingComma(what, rest_);
    return rest_.left(comma);
}

void CommandLineRest::dropField(const QString& what)
{
    const qsizetype comma = rest_.indexOf(QLatin1Char(','));
    if (comma < 0)
        missingComma(what, rest_);
    rest_ = rest_.mid(comma + 1);
}

bool CommandLineRest::fieldPresent() const
{
    // A comma at position 0 ends an empty field, which does not count: "12,x" gives true, ",x"
    // gives false.
    return rest_.indexOf(QLatin1Char(',')) >= 1;
}

qint16 visitIdFromCommandLine(const QString& visitId)
{
    QString number = visitId;
    // The host's trailing comma is removed, so "3," converts as 3.
    if (number.endsWith(QLatin1Char(',')))
        number.chop(1);
    try {
        return CInt(number);
    } catch (const AppError& e) {
        // The conversion's error number (13 or 6) is kept; only the description changes.
        throw AppError(e.Number, programTitle(),
                       QStringLiteral("命令行格式错误: 就诊次数\"") + shownText(visitId, 40)
                           + QStringLiteral("\"不是有效的整数"));
    }
}
