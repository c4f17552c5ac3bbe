#include "platform/ProgramStyle.h"

#include "platform/ShownText.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOption>

#include <optional>

namespace {

class ProgramStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // Dialog buttons carry no pictures, as on the workstations the hospital
    // has always used, whichever desktop the program runs under: the generic
    // theme of X without a desktop session would give OK and Cancel some.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Every text the style draws (a list's or a tree's items, a list box's
    // choice, a label) shows its format controls as markers, so that a stored
    // name or order text shows its characters in their stored order.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const std::optional<QStyleOptionViewItem> shown = itemShown(option))
                return QProxyStyle::drawControl(element, &*shown, painter, widget);
        } else if (element == CE_ComboBoxLabel) {
            if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
                box && hasFormatControls(box->currentText)) {
                QStyleOptionComboBox shown(*box);
                shown.currentText = withFormatControlsShown(box->currentText);
                return QProxyStyle::drawControl(element, &shown, painter, widget);
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // An item is as tall as the text it draws: a stored line separator
    // would make its row two lines for a text drawn on one.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem) {
            if (const std::optional<QStyleOptionViewItem> shown = itemShown(option))
                return QProxyStyle::sizeFromContents(type, &*shown, size, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, withFormatControlsShown(text), textRole);
    }
private:
    // A list or tree item's option with its text as drawn, where that differs.
    static std::optional<QStyleOptionViewItem> itemShown(const QStyleOption* option)
    {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        if (!item || !hasFormatControls(item->text))
            return std::nullopt;
        QStyleOptionViewItem shown(*item);
        shown.text = withFormatControlsShown(item->text);
        return shown;
    }
};

}  // namespace

void installProgramStyle()
{
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}
