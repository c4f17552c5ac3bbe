#pragma once

#include "order_rules/windows/OrderEditorForm.h"
#include "platform/UiServices.h"
#include "support/KeyPresses.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The three ways out of an order editor, as the nurse takes them.
struct EditorCloseWay {
    const char* name;
    void (*close)(OrderEditorForm&);
};
inline const EditorCloseWay editorCloseWays[] = {
    {"Esc",
     [](OrderEditorForm& e) {
         e.txtOthers->setFocus();
         pressKey(e.txtOthers, Qt::Key_Escape);
     }},
    {"退出", [](OrderEditorForm& e) { e.cbExit->click(); }},
    {"the close box", [](OrderEditorForm& e) { e.close(); }},
};

// Exactly one box was shown, and it was the question before typed work is
// thrown away, with No (which keeps the work) as the default for Enter.
inline ::testing::AssertionResult oneDiscardQuestion(const UiRecorder& ui)
{
    if (ui.shown.size() != 1)
        return ::testing::AssertionFailure() << ui.shown.size() << " boxes shown, not one";
    const UiRecorder::Shown& box = ui.shown[0];
    if (box.text != QStringLiteral("医嘱尚未保存，确实要放弃所做的修改吗？") || box.buttons != vbYesNo
        || box.icon != vbQuestion || box.defaultButton != vbDefaultButton2)
        return ::testing::AssertionFailure() << "shown: " << box.text.toStdString() << " buttons " << box.buttons
                                             << " icon " << box.icon << " default " << box.defaultButton;
    return ::testing::AssertionSuccess();
}

// An editor brought into a state the test leaves it from.
template <class Editor>
struct EditorEntry {
    const char* name;
    std::function<Editor&()> begin;
};

// Each entry left each way: a fresh editor in the entry's state, shown and
// active, with no box recorded yet.
template <class Editor>
void leaveEachWay(const std::vector<EditorEntry<Editor>>& entries, UiRecorder& ui,
                  const std::function<void(Editor&, const EditorCloseWay&)>& leave)
{
    for (const EditorEntry<Editor>& entry : entries)
        for (const EditorCloseWay& way : editorCloseWays) {
            SCOPED_TRACE(std::string(entry.name) + ", " + way.name);
            Editor& e = entry.begin();
            e.show();
            QApplication::setActiveWindow(&e);
            ui.clear();
            leave(e, way);
        }
}
