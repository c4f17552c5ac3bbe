#pragma once

// Whether a control shows the whole of its text, measured with the
// control's own font against the room it draws in.

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

// A line edit's text fits the room between its frame, its margins, the 2
// pixels a side the box keeps and the caret.
inline ::testing::AssertionResult boxShowsWholeText(const QLineEdit* box)
{
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    const QMargins margins = box->textMargins();
    const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box).width() - margins.left()
                     - margins.right() - 2 * 2 - 1;
    const int needed = box->fontMetrics().horizontalAdvance(box->displayText());
    if (needed > room)
        return ::testing::AssertionFailure() << box->objectName().toStdString() << " shows \""
                                             << box->displayText().toStdString() << "\" (" << needed
                                             << " px) in " << room << " px";
    return ::testing::AssertionSuccess();
}

// A label's text, laid out as the label draws it (wrapped at its width when
// it wraps), stays inside its contents rectangle.
inline ::testing::AssertionResult labelShowsWholeText(const QLabel* label)
{
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
    const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
    if (needed.width() > room.width() || needed.height() > room.height())
        return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" needs " << needed.width()
                                             << "x" << needed.height() << " px, the label has " << room.width()
                                             << "x" << room.height();
    return ::testing::AssertionSuccess();
}
