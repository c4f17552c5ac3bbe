#include "platform/DeferredStyleIcons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The arrows made late are the style's own, in either direction and at
// every size, and the other icons come from the style as before.
TEST(DeferredStyleIconsTest, TheArrowsAndOtherIconsAreTheStylesOwn)
{
    const QString styleName = QApplication::style()->name();
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));
    deferStyleExtensionIcons();
    const struct {
        QStyle::StandardPixmap which;
        std::optional<Qt::LayoutDirection> direction;  // none: asked without an option
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
        {QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
        {QStyle::SP_ToolBarHorizontalExtensionButton, std::nullopt},
        {QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
        {QStyle::SP_ToolBarVerticalExtensionButton, std::nullopt},
        {QStyle::SP_MessageBoxWarning, std::nullopt},
        {QStyle::SP_ArrowBack, Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        QStyleOption option;
        if (c.direction)
            option.direction = *c.direction;
        const QStyleOption* asked = c.direction ? &option : nullptr;
        const QIcon got = QApplication::style()->standardIcon(c.which, asked);
        const QIcon want = plain->standardIcon(c.which, asked);
        SCOPED_TRACE(int(c.which));
        ASSERT_FALSE(want.isNull());
        EXPECT_FALSE(got.isNull());
        EXPECT_EQ(got.availableSizes(), want.availableSizes());
        for (int size : {8, 16, 24, 32})
            EXPECT_EQ(got.pixmap(size).toImage(), want.pixmap(size).toImage()) << size;
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
}

}  // namespace
