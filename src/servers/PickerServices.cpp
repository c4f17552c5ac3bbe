/*
 * Decides which implementation serves the pick lists and supplies two of them: a fallback that
 * leaves every list without a choice, and a recorder for tests. instance returns the installed
 * pointer, or the fallback when none is installed. PickerRecorder installs itself when constructed
 * and remembers the instance it replaced. Each recorder override stores what it was shown in shown
 * and then takes the next queued answer.
 */
#include "servers/PickerServices.h"

#include <cstdio>

namespace {

// A program that installed no lists: nothing can be chosen. Said once per
// list on standard error, as a wiring fault of that program.
class NoPickers final : public PickerServices
{
public:
    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries&) override
    {
        report(title);
        return std::nullopt;
    }
    std::optional<CodeChoice> chooseCode(Recordset&, const QString& kind, qint64) override
    {
        report(kind);
        return std::nullopt;
    }
    std::optional<SpecChoice> chooseSpec(Recordset, const QString& kind) override
    {
        report(kind);
        return std::nullopt;
    }
    std::optional<PhamStockChoice> choosePhamStock(Recordset&) override
    {
        report(QStringLiteral("PhamStock"));
        return std::nullopt;
    }

private:
    static void report(const QString& list)
    {
        std::fprintf(stderr, "no pick list installed: %s left without a choice\n", list.toLocal8Bit().constData());
    }
};

// Not owned; null makes instance fall back to NoPickers.
PickerServices* installedPickers = nullptr;

// An empty queue answers nothing, as a list left without a choice does. A queued nullopt also
// answers nothing, but it is used up.
template <class T>
std::optional<T> nextAnswer(std::deque<std::optional<T>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

PickerServices& PickerServices::instance()
{
    // A function-local static lives until the program ends, so the returned reference stays valid.
    static NoPickers none;
    return installedPickers ? *installedPickers : none;
}

void PickerServices::install(PickerServices* pickers)
{
    installedPickers = pickers;
}

QStringList PickerRecorder::Shown::column(const QString& field) const
{
    QStringList texts;
    Recordset copy = rows;
    for (; !copy.Eof(); copy.MoveNext())
        texts << copy.Fields(field).Text();
    return texts;
}

// Remembers the instance in place before installing itself, so the destructor can put it back.
PickerRecorder::PickerRecorder() : previous_(installedPickers)
{
    PickerServices::install(this);
}

PickerRecorder::~PickerRecorder()
{
    // Restores the earlier instance only if this recorder is still the installed one, so a later
    // install is not undone.
    if (installedPickers == this)
        PickerServices::install(previous_);
}

void PickerRecorder::clear()
{
    shown.clear();
    entryAnswers.clear();
    codeAnswers.clear();
    specAnswers.clear();
    stockAnswers.clear();
}

std::optional<int> PickerRecorder::chooseEntry(const QString& title, const PinyinLookup::Entries& entries)
{
    // The list as the user can scroll through it: every entry.
    entries->readAll();
    std::vector<QStringList> rows;
    rows.reserve(entries->size());
    for (const PinyinLookup::Entry& e : *entries)
        rows.push_back({e.code, e.name, e.inputCode});
    shown.push_back(Shown{Shown::Entry, title, QString(), std::move(rows), Recordset(), 0});
    return nextAnswer(entryAnswers);
}

std::optional<CodeChoice> PickerRecorder::chooseCode(Recordset& rows, const QString& kind, qint64 count)
{
    // Keeps the set as passed, at its current row, because the code picker lists from that row on.
    shown.push_back(Shown{Shown::Code, QString(), kind, {}, rows, count});
    return nextAnswer(codeAnswers);
}

std::optional<SpecChoice> PickerRecorder::chooseSpec(Recordset rows, const QString& kind)
{
    // The 规格 picker lists the whole set.
    rows.MoveFirst();
    shown.push_back(Shown{Shown::Spec, QString(), kind, {}, rows, 0});
    return nextAnswer(specAnswers);
}

std::optional<PhamStockChoice> PickerRecorder::choosePhamStock(Recordset& rows)
{
    shown.push_back(Shown{Shown::PhamStock, QString(), QString(), {}, rows, 0});
    return nextAnswer(stockAnswers);
}
