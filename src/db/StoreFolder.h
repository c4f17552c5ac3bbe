#pragma once

#include <QString>
#include <functional>
#include <memory>

class Connection;
class SqliteConnection;

// The embedded store's folder on disk, made safe for several processes: the
// hospital's main program starts one process per task, often several at once,
// and any of them may be the first on a new workstation.
//
// A store exists once its ready mark (StoreFolder::ReadyMark) is in the folder.
// The mark is written last: a new store is built in a private folder beside
// its final place, moved in, and only then marked. Building and the check
// before it run under an exclusive lock on StoreFolder::LockFile, so a second
// process waits for the first one's store instead of building its own.
// Nothing here ever removes a database file from the store's own place.
namespace StoreFolder {

inline constexpr const char* ReadyMark = "store.ready";
inline constexpr const char* LockFile = "store.lock";
// Written before the built files are moved in; names the folder they come from,
// so a move cut short is finished by the next process instead of leaving a
// store that is half in place.
inline constexpr const char* MovingMark = "store.moving";
// Prefix of the private folders new stores are built in.
inline constexpr const char* BuildPrefix = ".building-";

// A change an existing store gets when it is opened (indexes a newer
// program added): needed() only reads and is asked at every opening; when it
// says yes, apply() runs under the folder's lock, after needed() has said so
// once more, so that of several processes starting at once one applies it
// and the others find it done.
struct Upgrade {
    std::function<bool(Connection&)> needed;
    std::function<void(Connection&)> apply;
};

// Opens the store in folder. When the folder holds no store yet, creator
// gives a new one its tables and first data (nothing is created when creator
// is empty: the store is opened as it is). Raises AppError naming the folder
// or file when the folder holds database files without the ready mark (a
// store made elsewhere or cut short before this program marked its stores),
// when a marked store lacks a database file or has an empty one, and when
// creating fails (the half-built store is discarded; the next start tries anew).
// A store found in the folder (also one whose move into place this process
// finishes) then gets the upgrade when it needs it; a failing upgrade raises
// and leaves the store as it was. A store this process has just built with
// creator is taken as current: creator makes the store this program makes.
std::shared_ptr<SqliteConnection> open(const QString& folder,
                                       const std::function<void(Connection&)>& creator,
                                       const Upgrade& upgrade = {});

}
