#pragma once

#include "platform/AppError.h"

#include <QString>

#include <optional>

// Two workstations may open one stored record and both change it. A save is
// handed the record as its workstation read (and showed) it and checks,
// inside its transaction and before it writes, that the store still holds it
// so: when it has gone or was changed meanwhile, nothing is written and the
// nurse is told which, so that no change silently overwrites another.
struct AsReadRefusal {
    QString source;
    QString gone;     // the record is no longer stored
    QString changed;  // it is stored otherwise than it was read
};

template <class State, class Same>
void refuseUnlessAsRead(const std::optional<State>& now, const State& readAs, Same same, const AsReadRefusal& words)
{
    if (!now)
        throw AppError(-1, words.source, words.gone);
    if (!same(*now, readAs))
        throw AppError(-1, words.source, words.changed);
}
