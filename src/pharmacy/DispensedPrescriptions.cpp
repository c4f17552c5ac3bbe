/*
 * Builds the dispensing procedure's call text and turns the list's rows into the table bodies the
 * dispensed-prescription print-out draws. Every row is a QStringList read by the Col positions, so
 * the list and the print-out must agree on column order. chineseBodies splits the drug lines into
 * runs that share a prescription key and hands each run to chineseBody; westernBody maps each row
 * to one nine-cell table row.
 */
#include "pharmacy/DispensedPrescriptions.h"

#include "core/TextHelpers.h"
#include "platform/VbValue.h"

namespace DispensedPrescriptions {

namespace {

QString dayOf(const QString& text)
{
    return storedDateText(text, QStringLiteral("YYYY-MM-DD"));
}

// The prescription a line belongs to: its number, or its date when it has
// none, so that two prescriptions written on one day never print as one.
QString prescriptionKey(const QStringList& row)
{
    // The "no:" and "date:" prefixes keep a number and a date text from ever counting as the same
    // key, and a number made only of spaces counts as none.
    const QString number = row.value(PrescNo).trimmed();
    return number.isEmpty() ? QStringLiteral("date:") + row.value(PrescDate) : QStringLiteral("no:") + number;
}

Rows chineseBody(const Rows& lines)
{
    // A heading row, drug lines and a usage row, each six cells wide. It reads front() and back(),
    // so lines must not be empty; chineseBodies only passes runs holding at least one line.
    const QStringList& first = lines.front();
    Rows body;
    body.push_back({QStringLiteral("主症:"), first.value(MainSymptom), QStringLiteral("剂数:"), first.value(Doses),
                    QStringLiteral("开单医生:") + first.value(Doctor),
                    QStringLiteral("日期:") + dayOf(first.value(PrescDate))});
    // Three drugs to a line, two cells each. For 7 drugs, i runs 0, 3 and 6, giving three lines;
    // the last holds one drug in cells 0 and 1 and leaves cells 2 to 5 empty.
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        QStringList line(6);
        for (std::size_t k = 0; k < 3 && i + k < lines.size(); ++k) {
            const QStringList& drug = lines[i + k];
            line[int(2 * k)] = drug.value(DrugName);
            line[int(2 * k + 1)] = drug.value(Quantity) + drug.value(Unit);
        }
        body.push_back(line);
    }
    QStringList usage(6);
    // The usage is taken from the prescription's last line and placed in the fifth cell.
    usage[4] = lines.back().value(Usage);
    body.push_back(usage);
    return body;
}

} // namespace

QString statement(const QString& patientId, const QDate& first, const QDate& last, bool chinese)
{
    // The procedure's arguments travel as values (the call is parsed, never
    // run as text); the quotes still keep an id with a quote in one piece.
    auto quoted = [](const QString& text) { return QLatin1Char('\'') + SqlQuote(text) + QLatin1Char('\''); };
    // The last day gets " 23:59:59" so that its whole day is inside the range; the final argument
    // is "1" for Chinese medicine and "0" for western.
    return QStringLiteral("phamstorenew..up_QryFindPrescDoctor ") + quoted(patientId) + QLatin1Char(',')
           + quoted(first.toString(QStringLiteral("yyyy-MM-dd"))) + QLatin1Char(',')
           + quoted(last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")) + QLatin1Char(',')
           + quoted(chinese ? QStringLiteral("1") : QStringLiteral("0"));
}

std::vector<Rows> chineseBodies(const Rows& drugRows)
{
    std::vector<Rows> bodies;
    Rows current;
    QString key;
    for (const QStringList& row : drugRows) {
        const QString k = prescriptionKey(row);
        // A new body starts only when the key changes from the line before. Two runs of one
        // prescription with other lines between them therefore print as two bodies. An empty
        // drugRows gives no bodies.
        if (!current.empty() && k != key) {
            bodies.push_back(chineseBody(current));
            current.clear();
        }
        key = k;
        current.push_back(row);
    }
    if (!current.empty())
        bodies.push_back(chineseBody(current));
    return bodies;
}

Rows westernBody(const Rows& rows)
{
    Rows body;
    for (const QStringList& row : rows) {
        const QString charges = row.value(Charges);
        // An empty charge stays empty instead of being formatted. The other cells are trimmed,
        // except the dosage.
        body.push_back({dayOf(row.value(PrescDate)), Trim(row.value(Doctor)), Trim(row.value(DrugName)),
                        Trim(row.value(Size)), Trim(row.value(Unit)), Trim(row.value(Quantity)),
                        charges.isEmpty() ? QString() : Format(charges, QStringLiteral("#,##0.00")),
                        row.value(Dosage), Trim(row.value(Frequency))});
    }
    return body;
}

QString pageHead(const QString& patientId, const QString& name, const QString& dept)
{
    return QStringLiteral("住院号：") + patientId + QStringLiteral("     姓名：") + name + QStringLiteral("       科室：")
           + dept;
}

} // namespace DispensedPrescriptions
