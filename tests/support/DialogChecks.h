#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

// A dialog keeps its size: no minimise or maximise button and a size that
// cannot change.
inline ::testing::AssertionResult fixedSizeDialog(QWidget* dialog)
{
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        return ::testing::AssertionFailure() << "has a minimise or maximise button";
    if (dialog->layout())
        dialog->layout()->activate();
    if (dialog->minimumSize() != dialog->maximumSize())
        return ::testing::AssertionFailure() << "resizable from " << dialog->minimumWidth() << "x"
                                             << dialog->minimumHeight() << " to " << dialog->maximumWidth() << "x"
                                             << dialog->maximumHeight();
    return ::testing::AssertionSuccess();
}

// Every label that names a box has its Alt letter, and no two controls of the
// window share one (the second would never be reached by it).
inline ::testing::AssertionResult labelsHaveOwnMnemonics(QWidget* window)
{
    QMap<QKeySequence, QString> taken;
    auto take = [&](const QString& text) -> ::testing::AssertionResult {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return ::testing::AssertionSuccess();
        if (taken.contains(key))
            return ::testing::AssertionFailure() << text.toStdString() << " and " << taken[key].toStdString()
                                                 << " share " << key.toString().toStdString();
        taken.insert(key, text);
        return ::testing::AssertionSuccess();
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->buddy())
            continue;
        if (QKeySequence::mnemonic(label->text()).isEmpty())
            return ::testing::AssertionFailure() << "no mnemonic: " << label->text().toStdString();
        if (auto r = take(label->text()); !r)
            return r;
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (auto r = take(button->text()); !r)
            return r;
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        if (auto r = take(group->title()); !r)
            return r;
    return ::testing::AssertionSuccess();
}
