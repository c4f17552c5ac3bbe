#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "platform/Currency.h"
#include "platform/PrintSurface.h"
#include "printing/ModPrintSet.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// An amount written as text ("12.5").
inline Currency cur(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// A printer whose forms put the 16K sheet past the standard paper numbers,
// as a print queue that was given the form lists it, so that a print-out
// lays out on 16K paper without touching the machine's printers.
class Printer16K : public PaperFormPrinter
{
public:
    QString deviceName() const override { return QStringLiteral("病区打印机"); }
    std::vector<PaperForm> forms() const override
    {
        std::vector<PaperForm> list;
        for (int i = 1; i <= 13; ++i)
            list.push_back({QStringLiteral("纸%1").arg(i), {100000 + i, 100000 + i}});
        list.push_back({QStringLiteral("16K"), {200000, 260000}});
        return list;
    }
    int addForm(const PaperForm&) override { return PaperFormError::AccessDenied; }
    void selectForm(const QString&, const PaperFormSize&) override {}
};

inline void installPrinter16K()
{
    PaperFormTestHooks::setPrinterOpener([] { return std::make_unique<Printer16K>(); });
}

// The in-patient fee classes a test's hospital keeps, as start-up loads them.
inline void setFeeClasses(const QStringList& names)
{
    gInpClasses = DictTable(2, 1);
    for (int i = 0; i < names.size(); ++i) {
        const int entry = gInpClasses.addEntry();
        gInpClasses.set(1, entry, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        gInpClasses.set(2, entry, names[i]);
    }
}

// The pages with today's date (which the preview's overlay prints) written
// as a fixed text, so the stored form holds on any day.
inline std::vector<PrintPage> withoutToday(std::vector<PrintPage> pages)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (PrintPage& page : pages)
        for (PrintOp& op : page.ops)
            op.text.replace(today, QStringLiteral("<今天>"));
    return pages;
}
