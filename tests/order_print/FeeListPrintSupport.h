#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "platform/Currency.h"
#include "platform/PrintSurface.h"
#include "printing/ModPrintSet.h"
#include "support/Printer16K.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// An amount written as text ("12.5").
inline Currency cur(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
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
