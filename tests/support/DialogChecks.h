#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <algorithm>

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

namespace dialog_checks {

// One Alt letter of the window and the captions that carry it: the boxes
// that labels name, the buttons and the group boxes.
struct Mnemonic
{
    QList<QWidget*> targets;  // the box a label names; the button or group itself
    QStringList captions;
    bool onlyLabels = true;
};

inline QString captionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

// Every label that names a box must carry a letter; anything else only
// counts where its caption has one.
inline ::testing::AssertionResult collectMnemonics(QWidget* window, QMap<QKeySequence, Mnemonic>& out)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // A label the window does not show names nothing the nurse sees.
        if (window->isVisible() && !label->isVisibleTo(window))
            continue;
        if (!label->buddy()) {
            // A caption that ends in a colon names the box beside it.
            if (label->text().endsWith(QLatin1Char(':')) || label->text().endsWith(QChar(0xFF1A)))
                return ::testing::AssertionFailure() << "names no box: " << label->text().toStdString();
            continue;
        }
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (key.isEmpty())
            return ::testing::AssertionFailure() << "no mnemonic: " << label->text().toStdString();
        Mnemonic& m = out[key];
        m.targets << label->buddy();
        m.captions << label->text();
    }
    QList<QWidget*> others;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        others << button;
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        others << group;
    for (QWidget* w : others) {
        const QKeySequence key = QKeySequence::mnemonic(captionOf(w));
        if (key.isEmpty())
            continue;
        Mnemonic& m = out[key];
        m.targets << w;
        m.captions << captionOf(w);
        m.onlyLabels = false;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult shared(const QKeySequence& key, const Mnemonic& m)
{
    return ::testing::AssertionFailure() << m.captions.join(QStringLiteral(" and ")).toStdString() << " share "
                                         << key.toString().toStdString();
}

}  // namespace dialog_checks

// Every label that names a box has its Alt letter, and no two controls of the
// window share one (the second would never be reached by it).
inline ::testing::AssertionResult labelsHaveOwnMnemonics(QWidget* window)
{
    QMap<QKeySequence, dialog_checks::Mnemonic> keys;
    if (auto r = dialog_checks::collectMnemonics(window, keys); !r)
        return r;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (it->targets.size() > 1)
            return dialog_checks::shared(it.key(), *it);
    return ::testing::AssertionSuccess();
}

// Every label that names a box has its Alt letter, and pressing it puts the
// focus in that box. Boxes may share a letter only where all of them are in
// one of the groups given (never with a button, a group box or a box outside
// the group): Qt moves on to the next of them at each press, so pressing the
// letter again and again must reach every one of them. The window must be
// shown and active; a box its state disables need not be reached, but its
// letter still counts.
inline ::testing::AssertionResult labelsReachTheirBoxes(QWidget* window,
                                                       const QList<QList<QWidget*>>& mayShare = {})
{
    QMap<QKeySequence, dialog_checks::Mnemonic> keys;
    if (auto r = dialog_checks::collectMnemonics(window, keys); !r)
        return r;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const dialog_checks::Mnemonic& m = *it;
        if (!m.onlyLabels) {
            if (m.targets.size() > 1)
                return dialog_checks::shared(it.key(), m);
            continue;  // pressing a button's letter would press it
        }
        if (m.targets.size() > 1) {
            const bool allowed = std::any_of(mayShare.begin(), mayShare.end(), [&](const QList<QWidget*>& group) {
                return std::all_of(m.targets.begin(), m.targets.end(),
                                   [&](QWidget* t) { return group.contains(t); });
            });
            if (!allowed)
                return dialog_checks::shared(it.key(), m);
        }
        const QKeySequence key = it.key();
        QSet<QWidget*> reached;
        for (qsizetype press = 0; press < m.targets.size(); ++press) {
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            QTest::keyClick(from, key[0].key(), key[0].keyboardModifiers());
            QWidget* focus = QApplication::focusWidget();
            for (QWidget* t : m.targets)
                if (focus && (focus == t || t->isAncestorOf(focus)))
                    reached.insert(t);
        }
        for (qsizetype i = 0; i < m.targets.size(); ++i)
            if (!reached.contains(m.targets[i]) && m.targets[i]->isEnabled())
                return ::testing::AssertionFailure() << key.toString().toStdString() << " of "
                                                     << m.captions[i].toStdString() << " never reaches "
                                                     << m.targets[i]->objectName().toStdString();
    }
    return ::testing::AssertionSuccess();
}
