/*
 * Builds the keyboard hint lines of the drop-down lists and picks an entry from a key code. Each
 * public function first passes its list through requireList, which raises error 424 for a null
 * list. The paged hint keeps its page number between calls in the list's Tag property, read by
 * pageOf and written by setPage, so successive paging keys move from page to page. While
 * gKeepComboIndex is set, paging only redraws the hint.
 */
#include "core/ComboShortcuts.h"

#include "core/ErrorReporter.h"
#include "platform/AppError.h"
#include "platform/Keys.h"
#include "platform/VbValue.h"

#include <QComboBox>
#include <optional>

bool gKeepComboIndex = false;

namespace {

QComboBox& requireList(QComboBox* list)
{
    if (!list)
        throw AppError(424, programTitle(), QStringLiteral("要求对象"));
    return *list;
}

// Entry of a digit key 1-9: 0 to 8; nothing for any other key.
std::optional<int> digitPosition(int keyCode)
{
    // Key 0 is left out, so key 1 gives entry 0 and key 9 gives entry 8.
    if (keyCode >= vbKey0 + 1 && keyCode <= vbKey9)
        return keyCode - (vbKey0 + 1);
    if (keyCode >= vbKeyNumpad0 + 1 && keyCode <= vbKeyNumpad9)
        return keyCode - (vbKeyNumpad0 + 1);
    return std::nullopt;
}

int pageOf(const QComboBox& list)
{
    const QString tag = list.property(ComboTagProperty).toString();
    // An empty or blank Tag means the list has not yet been paged.
    if (Trim(tag).isEmpty())
        return 0;
    return CLng(tag);
}

void setPage(QComboBox& list, int page)
{
    list.setProperty(ComboTagProperty, QString::number(page));
}

}  // namespace

QString GetShortcutText(QComboBox* list)
{
    QComboBox& box = requireList(list);
    QString line;
    for (int i = 0; i < box.count(); ++i) {
        // Past the ninth entry, 56 is added to the index: entry 9 gives 65 ('A') and entry 34
        // gives 90 ('Z'), matching the letters ShortcutToListIndex takes.
        const QString label = i < 9 ? QString::number(i + 1) : QString(QChar(char16_t(i + 56)));
        line += label + QLatin1Char('.') + box.itemText(i) + QLatin1Char(' ');
    }
    return line;
}

void ShortcutToListIndex(int keyCode, QComboBox* list)
{
    QComboBox& box = requireList(list);
    std::optional<int> entry = digitPosition(keyCode);
    // A letter is read only when no digit matched; A gives 9, the first entry after the digits.
    if (!entry && keyCode >= vbKeyA && keyCode <= vbKeyZ)
        entry = keyCode - vbKeyA + 9;
    if (entry && *entry <= box.count() - 1)
        box.setCurrentIndex(*entry);
}

QString PageShortcutList(QComboBox* list, int pageSize, int keyCode, int& pageState)
{
    try {
        QComboBox& box = requireList(list);
        const int kept = box.currentIndex();
        const int count = box.count();
        int page = pageOf(box);

        if (keyCode == vbKeyOemPeriod || keyCode == vbKeyOemPlus) {
            // A further page is offered while its first position is not
            // beyond the count.
            if ((page + 1) * pageSize <= count)
                ++page;
            setPage(box, page);
        } else if (keyCode == vbKeyOemComma || keyCode == vbKeyOemMinus) {
            page = std::max(page - 1, 0);
            setPage(box, page);
        }

        std::optional<int> position = keyCode == -1 ? std::optional<int>(0) : digitPosition(keyCode);
        // Only an entry of the page shown can be picked.
        if (position && *position < pageSize && *position + page * pageSize < count && !gKeepComboIndex)
            box.setCurrentIndex(*position + page * pageSize);

        QString line;
        int n = 1;
        for (int p = 0; p < pageSize; ++p) {
            const int entry = page * pageSize + p;
            if (entry < count) {
                line += QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') + box.itemText(entry);
                ++n;
            }
        }

        // Puts back the selection found on entry, should it have changed during this call.
        if (gKeepComboIndex && box.currentIndex() != kept)
            box.setCurrentIndex(kept);

        const int last = page * pageSize + pageSize - 1;
        // Page 0 reports 1 even when it also holds the last entry. With pageSize 9 and 20 entries,
        // page 1 ends at 17 < 20 and gives 3; page 2 ends at 26 >= 20 and gives 2.
        if (last == pageSize - 1)
            pageState = 1;
        else if (last >= count)
            pageState = 2;
        else
            pageState = 3;
        return line;
    } catch (...) {
        ShowError(currentError());
        return QString();
    }
}

void SelectComboText(QComboBox* list, const QString& text, ComboTextMissing missing)
{
    QComboBox& box = requireList(list);
    for (int i = 0; i < box.count(); ++i) {
        if (box.itemText(i) == text) {
            box.setCurrentIndex(i);
            return;
        }
    }
    // Under KeepSelection the list keeps whatever entry it had.
    if (missing == ComboTextMissing::ClearSelection)
        box.setCurrentIndex(-1);
}
