// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a small file without ever hanging on it, and replacing it without
// ever leaving a half-written one behind.
#pragma once
#include <cstddef>

// Writes data to a temporary file beside path (or beside the target of a
// symbolic link at path), flushes it to disk, renames it into place and
// syncs the directory, keeping an existing file's owner, group and mode.
// Saves into one directory, from any number of processes, take turns under
// a lock on that directory (flock), so each one succeeds or fails on its
// own; with it held, temporary files left beside the file by a save that
// was killed are removed. A target that is no regular file (a link to
// /dev/null, a FIFO) is written in place, as is a file whose owner cannot
// be kept, whose temporary name would be too long for a path, or whose
// directory cannot take a temporary file. Returns 0 on success; on a failed
// replacement the old file stays as it was, no temporary file is left, and
// -1 is returned.
int save_file_atomically(const char* path, const char* data, size_t len);

// Holds the save lock of path's directory for a read, change and save of
// the file that no other process's save may come between. Saves made while
// it is held take it again without waiting. `held` is false when the lock
// could not be had within a few seconds; the caller then goes on unlocked.
struct SaveLock {
    explicit SaveLock(const char* path);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool held;
};

// The whole file in a newly allocated buffer (the caller frees it), or null
// when it cannot be read, with errno ENOENT when it is missing. Opened
// without blocking, so a FIFO or a terminal never stalls start-up; only a
// regular file of at most max bytes is read, and a device only when it reads
// as empty at once, like /dev/null (a discarded file). FIFOs, sockets,
// directories, endless or blocking devices count as unreadable.
char* read_small_file(const char* path, size_t max, size_t* size);
