// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a small file without ever hanging on it, and replacing it without
// ever leaving a half-written one behind.
#pragma once
#include <cstddef>

// Writes data to a temporary file beside path (or beside the target of a
// symbolic link at path), flushes it to disk, renames it into place and
// syncs the directory, keeping an existing file's owner, group and mode.
// Temporary files left beside it by a save that was killed are removed.
// A target that is no regular file (a link to /dev/null, a FIFO) is written
// in place, as is a file whose owner cannot be kept or whose temporary name
// would be too long for a path. Returns 0 on success; on a failed
// replacement the old file stays as it was, no temporary file is left, and
// -1 is returned.
int save_file_atomically(const char* path, const char* data, size_t len);

// The whole file in a newly allocated buffer (the caller frees it), or null
// when it cannot be read, with errno ENOENT when it is missing. Opened
// without blocking, so a FIFO or a terminal never stalls start-up; only a
// regular file of at most max bytes is read, and a device only when it reads
// as empty at once, like /dev/null (a discarded file). FIFOs, sockets,
// directories, endless or blocking devices count as unreadable.
char* read_small_file(const char* path, size_t max, size_t* size);
