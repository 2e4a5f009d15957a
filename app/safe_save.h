// Replacing a small file without ever leaving a half-written one behind.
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
