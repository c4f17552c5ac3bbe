// The rows of the look-ups: a price item by code, what start-up loads, a
// parameter, and the pinyin lookup keystroke by keystroke with its pick list
// shown.

#include "HospitalBench.h"

#include "core/Dictionaries.h"
#include "core/ItemLookups.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PinyinInput.h"
#include "core/SysParams.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QWindow>

#include <chrono>
#include <optional>

namespace HospitalBench {

Call priceItemByCode()
{
    return {[code = middleItemCode()] {
        PriceItemInfo item;
        if (GetPriceItemByCode(QStringLiteral("E"), code, item))
            throw std::runtime_error("price item not found");
        return qint64(1);
    }};
}

// What start-up loads after the parameter record (the switches and the
// dictionaries), and the frequency and route tables the order windows load.
Call startupDictionaries()
{
    return {[] {
        GetGlobalSwitches();
        loadStartupDictionaries();
        LoadFreqAndAdministration();
        return qint64(-1);
    }};
}

// The parameters come from the settings file as well as the store: the
// raw side reads that file too.
Call getSysParam()
{
    return {[] {
                GetSysParam(gSysParam);
                return qint64(-1);
            },
            {},
            {},
            [] { return QStringList{settingsFilePath(programTitle())}; }};
}

// The keystroke until its pick list is painted (a long list is painted
// before all its matches are read: the row counts the rows read by then), or
// until every match is read too.
Call pinyinKeystroke(const QString& typed, bool everyMatch)
{
    // The window the nurse types in, shown and left to prepare its pick
    // list between events as the program's pinyin windows do.
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle(QStringLiteral("计价处理"));
    window->resize(800, 600);
    preparePickList(window.get());
    window->show();
    waitExposed(*window);
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    while (!PinyinChoiceDialog::keptBy(window.get()) && Clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return {[typed, everyMatch, window] {
                gPickers.host = window.get();
                gPickers.readAll = everyMatch;
                gPickers.lastList = 0;
                gPickers.lastRows = 1;
                InputItem item;
                InputPriceByPym(QStringLiteral("E"), typed, item);
                return gPickers.lastList > 0 ? gPickers.lastRows : qint64(item.ItemCode.isEmpty() ? 0 : 1);
            },
            [] { return gPickers.lastList; }};
}

void waitExposed(QWidget& w)
{
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && Clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // the paint that the exposure asked for
}

ShownPickers gPickers;

std::optional<int> ShownPickers::chooseEntry(const QString& title, const PinyinLookup::Entries& entries)
{
    const auto start = Clock::now();
    std::unique_ptr<PinyinChoiceDialog> own;
    PinyinChoiceDialog* dialog = nullptr;
    if (host) {
        dialog = &PinyinChoiceDialog::of(host);
        dialog->offer(title, entries);
    } else {
        own = std::make_unique<PinyinChoiceDialog>(title, entries);
        dialog = own.get();
    }
    dialog->show();
    waitExposed(*dialog);
    if (readAll)
        dialog->readAllEntries();
    lastRows = qint64(entries->size());
    lastTitle = title;
    if (keepListed) {
        listed.clear();
        for (size_t i = 0; i < entries->size(); ++i)
            listed.push_back({entries->text(i, 0), entries->text(i, 1), entries->text(i, 2)});
    }
    dialog->hide();
    if (!own)
        dialog->releaseEntries();
    own.reset();
    lastList = seconds(Clock::now() - start);
    return std::nullopt;
}

}  // namespace HospitalBench
