#pragma once

#include "printing/ModPrintSet.h"

#include <memory>
#include <vector>

// A printer whose forms put the 16K sheet past the standard paper numbers,
// as a print queue that was given the form lists it, so that a print-out
// lays out on 16K paper without touching the machine's printers. It adds no
// form: a print-out that asks for one has not found the 16K sheet.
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
