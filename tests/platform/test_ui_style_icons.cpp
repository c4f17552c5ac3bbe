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
// every size, and the other icons come straight from the style.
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

// An icon asked of the style only when drawn is the picture the style gave
// when it was made: in the layout direction of then, at every size.
TEST(DeferredStyleIconsTest, AnIconMadeLateIsTheStylesPictureOfWhenItWasAsked)
{
    QStyle* style = QApplication::style();
    const struct {
        QStyle::StandardPixmap which;
        Qt::LayoutDirection direction;
    } cases[] = {
        {QStyle::SP_DialogSaveButton, Qt::LeftToRight},
        {QStyle::SP_ArrowBack, Qt::LeftToRight},
        {QStyle::SP_ArrowBack, Qt::RightToLeft},
        {QStyle::SP_ArrowForward, Qt::RightToLeft},
        {QStyle::SP_MediaSkipForward, Qt::LeftToRight},
        {QStyle::SP_DriveFDIcon, Qt::LeftToRight},
    };
    for (const auto& c : cases) {
        QGuiApplication::setLayoutDirection(c.direction);
        const QIcon want = style->standardIcon(c.which);
        const QIcon got = deferredStandardIcon(style, c.which);
        // Drawn after the direction has changed back.
        QGuiApplication::setLayoutDirection(c.direction == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        SCOPED_TRACE(int(c.which));
        ASSERT_FALSE(want.isNull());
        EXPECT_FALSE(got.isNull());
        EXPECT_EQ(got.availableSizes(), want.availableSizes());
        for (int size : {16, 24, 32})
            EXPECT_EQ(got.pixmap(size).toImage(), want.pixmap(size).toImage()) << size;
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
