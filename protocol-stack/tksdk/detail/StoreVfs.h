// The file layer the messaging store opens its files through: the system's
// own (SQLite's default layer) for every file and every call, except that
// the frames a commit appends to the write-ahead log reach the system in one
// write instead of two per page (a frame's 24-byte header, then its page).
//
// The frames of a commit are held in memory while SQLite writes them one by
// one and go out together, in one write at their place in the log, as soon as
// the commit frame's page arrives (its header carries the database size,
// which only a commit frame has). Whatever is held also goes out before any
// call on a database's shared memory: SQLite publishes frames to other
// connections, and gives up the log's write lock, only through such calls,
// so no reader ever sees a frame that is not in the file, a commit is in the
// file (safe from the application's crash) before the commit statement
// returns, and frames of a transaction that spilled and rolled back never
// land after others wrote there. Any other call on the log file (read, sync,
// size, truncate, close, file control) and any write elsewhere in the log
// first writes what is held; at most 64 KiB are held (a transaction that
// spills pages before its commit writes them out in slices). The file format
// is SQLite's own, untouched.
//
// Thread contract: StoreVfsName() may be called from any thread (the layer
// is registered once); each open file is used the way SQLite uses its files
// (by the connection that owns it, under SQLite's own locks).
#pragma once

namespace tksdk::detail {

// The name to pass to sqlite3_open_v2 as its file layer.
const char* StoreVfsName();

}  // namespace tksdk::detail
