#include "platform/DeferredStyleIcons.h"

#include "platform/ShownText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

// Stands for the style's icon and asks the style for it on first use.
class DeferredIcon final : public QIconEngine
{
public:
    DeferredIcon(QStyle::StandardPixmap which, Qt::LayoutDirection direction, QStyle* style)
        : which_(which), direction_(direction), style_(style)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("DeferredStyleIcon"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIcon(which_, direction_, style_);
        copy->icon_ = icon_;
        return copy;
    }
    // The style's arrows are pictures: not null, whether made yet or not.
    bool isNull() override { return false; }

private:
    const QIcon& real()
    {
        if (icon_.isNull()) {
            QStyleOption option;
            option.direction = direction_;
            QStyle* style = style_ ? style_.data() : QApplication::style();
            icon_ = style->standardIcon(which_, &option, nullptr);
        }
        return icon_;
    }

    QStyle::StandardPixmap which_;
    Qt::LayoutDirection direction_;
    QPointer<QStyle> style_;
    QIcon icon_;
};

class DeferringStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(which, option, widget);
        // The direction the style would read now, kept for when it is made.
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        return QIcon(new DeferredIcon(which, direction, baseStyle()));
    }

    // Dialog buttons carry no pictures, as on the workstations the hospital
    // has always used. Where the desktop's theme gives them some (X without
    // a desktop session: the generic icon theme), the first dialog of a
    // process read the theme's index and decoded its pictures, some tens of
    // milliseconds at a nurse's first pick list.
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
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
                item && hasFormatControls(item->text)) {
                QStyleOptionViewItem shown(*item);
                shown.text = withFormatControlsShown(item->text);
                return QProxyStyle::drawControl(element, &shown, painter, widget);
            }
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
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, withFormatControlsShown(text), textRole);
    }
};

}  // namespace

QIcon deferredStandardIcon(QStyle* style, QStyle::StandardPixmap which)
{
    return QIcon(new DeferredIcon(which, QGuiApplication::layoutDirection(), style));
}

void deferStyleExtensionIcons()
{
    QApplication::setStyle(new DeferringStyle(QApplication::style()->name()));
}
