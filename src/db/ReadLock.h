#pragma once

#include <QString>

// How a read inside a transaction holds the rows it read. A writer that
// checks rows before it changes them reads them UntilCommit, so that no other
// workstation can change them, or add one the read would have found, between
// the check and the write. The embedded store holds the whole store for
// writing from BEGIN, so this matters on SQL Server: at its default isolation
// a read's locks end with the read. UPDLOCK lets two writers checking the
// same rows queue up rather than both read and then deadlock on the write;
// HOLDLOCK keeps the locks, over the key range read, to the transaction's end.
enum class ReadLock { None, UntilCommit };

// The table hint for `lock`, to be written right after a table's name (or its
// alias); empty for None. The embedded store's translation drops it.
inline QString tableHint(ReadLock lock)
{
    return lock == ReadLock::UntilCommit ? QStringLiteral(" with (updlock, holdlock)") : QString();
}
