#pragma once
#include <string>

namespace relvane {

// Where the entry points' messages go. In a host with a Qt application, on
// its thread, a modal warning box; in a host without one, a box of a
// short-lived Qt application when a display is there, else standard error.
// When RELVANE_MESSAGE_LOG names a file, each message is appended to it as
// one UTF-8 line instead: for hosts that run unattended, and for tests.
void showMessage(const std::string& utf8Text);

} // namespace relvane
