// Replacing a small file without ever leaving a half-written one behind.
#pragma once
#include <cstddef>

// Writes data to a temporary file beside path (or beside the target of a
// symbolic link at path), flushes it to disk and renames it into place,
// keeping an existing file's mode. Returns 0 on success; on any failure the
// old file stays as it was, no temporary file is left, and -1 is returned.
int save_file_atomically(const char* path, const char* data, size_t len);
