#pragma once

#include "platform/UiServices.h"

#include <gtest/gtest.h>

// Exactly one box was shown and it was a critical message; a title or a text
// given must be the one shown too.
inline ::testing::AssertionResult oneCriticalBox(const UiRecorder& ui, const QString& title = QString(),
                                                 const QString& text = QString())
{
    if (ui.shown.size() != 1)
        return ::testing::AssertionFailure() << ui.shown.size() << " boxes shown, not one";
    const UiRecorder::Shown& box = ui.shown[0];
    if (box.icon != vbCritical)
        return ::testing::AssertionFailure() << "icon " << box.icon << ", not critical: " << box.text.toStdString();
    if (!title.isEmpty() && box.title != title)
        return ::testing::AssertionFailure() << "title \"" << box.title.toStdString() << "\", not \""
                                             << title.toStdString() << "\"";
    if (!text.isEmpty() && box.text != text)
        return ::testing::AssertionFailure() << "text \"" << box.text.toStdString() << "\", not \""
                                             << text.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}
