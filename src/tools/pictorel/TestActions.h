#pragma once

#include <QString>

namespace pictorel {

class Form2;

// Lets end-to-end tests drive the window without a pointer device: a script of
// steps separated by ';', each "tool:<name>" (a toolbar click) or
// "drag:x0,y0,x1,y1" (press, moves and release over the picture, in its
// pixels). Read from PICTOREL_TEST_ACTIONS; without it nothing happens.
inline constexpr const char* kTestActionsVariable = "PICTOREL_TEST_ACTIONS";

// Runs the steps; returns false at the first step it does not understand.
bool runTestActions(Form2& form, const QString& script);

} // namespace pictorel
