/*
 * Shows the Qt pick lists on behalf of the lookups. One PickerServices object, held in a
 * function-level static, is installed once and then asked for a pinyin choice, a code, a spec or a
 * drug stock line. Each method fills a dialog from the rows it is given and runs it modally. It
 * hands back the dialog's choice part only when that was confirmed, and nullopt otherwise. The
 * pinyin list reuses a dialog kept for each active window, and it guards against that window being
 * deleted while the list is open.
 */
#include "core/QtPickers.h"

#include "core/PinyinChoiceDialog.h"
#include "core/frmCode.h"
#include "core/frmPhamStock.h"
#include "core/frmSpec.h"
#include "servers/PickerServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <memory>

namespace {

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the window stays where it is.
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

class QtPickers final : public PickerServices
{
public:
    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) override
    {
        // Over the window the nurse is typing in, so it stays on top of it;
        // the window's own list, kept for its next lookup. A list of its own
        // when there is no such window, or when the window's is open already.
        QWidget* window = QApplication::activeWindow();
        PinyinChoiceDialog* kept = window ? &PinyinChoiceDialog::of(window) : nullptr;
        std::unique_ptr<PinyinChoiceDialog> own;
        if (kept && !kept->isVisible()) {
            kept->offer(title, entries);
        } else {
            own = std::make_unique<PinyinChoiceDialog>(title, entries, window);
            kept = nullptr;
        }
        // The window, and its list with it, may go while the list is open.
        const QPointer<PinyinChoiceDialog> dialog = kept ? kept : own.get();
        // exec runs a nested event loop, and the window and dialog may be deleted during it; the
        // QPointer becomes null when that happens.
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog) {
            // Here the dialog was a child of the window and went with it, so the unique_ptr gives
            // up ownership rather than delete it a second time. When it was the kept dialog, own
            // is empty and release does nothing.
            own.release();  // deleted with its window
            return std::nullopt;
        }
        const int row = accepted ? dialog->chosenRow() : -1;
        if (kept)
            kept->releaseEntries();
        if (row < 0)
            return std::nullopt;
        return row;
    }

    std::optional<CodeChoice> chooseCode(Recordset& rows, const QString& kind, qint64 count) override
    {
        return showCodePicker(rows, kind, count, std::nullopt);
    }

    std::optional<CodeChoice> chooseCodeAt(Recordset& rows, const QString& kind, qint64 count,
                                           const QPoint& topLeft) override
    {
        return showCodePicker(rows, kind, count, topLeft);
    }

    // Both chooseCode forms come here. A given top-left places the picker there; without one it is
    // centred on the primary screen.
    static std::optional<CodeChoice> showCodePicker(Recordset& rows, const QString& kind, qint64 count,
                                                    std::optional<QPoint> topLeft)
    {
        frmCode picker;
        picker.Nts = rows;
        picker.NtName = kind;
        picker.nCount = count;
        picker.GetItems2();
        if (topLeft)
            picker.move(*topLeft);
        else
            centreOnScreen(&picker);
        picker.exec();
        if (!picker.OK)
            return std::nullopt;
        // Copies out only the CodeChoice part of the picker, because the picker itself is
        // destroyed on return.
        return static_cast<const CodeChoice&>(picker);
    }

    std::optional<SpecChoice> chooseSpec(Recordset rows, const QString& kind) override
    {
        frmSpec picker;
        picker.objNts = std::move(rows);
        picker.NtName = kind;
        picker.GetItems2();
        picker.exec();
        if (!picker.mb_Ok)
            return std::nullopt;
        return static_cast<const SpecChoice&>(picker);
    }

    std::optional<PhamStockChoice> choosePhamStock(Recordset& rows) override
    {
        frmPhamStock picker;
        picker.Adors = rows;
        picker.FillGridYZ();
        picker.exec();
        if (!picker.isOk)
            return std::nullopt;
        return static_cast<const PhamStockChoice&>(picker);
    }
};

} // namespace

void installQtPickers()
{
    // The static instance outlives every call, so the pointer handed to install stays valid;
    // calling this again installs the same object.
    static QtPickers pickers;
    PickerServices::install(&pickers);
}
