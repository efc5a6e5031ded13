#pragma once
// Opening a file that output goes to (a log, the report): created or
// emptied, but never one of the files the run must keep, its script and its
// report, whatever path, link or spelling names them.

#include <sys/types.h>
#include <span>
#include <string>

/// A regular file by device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;         ///< false for anything but a regular file
    bool holds_bytes = false;   ///< its length, when opened, was not 0
};

/// The identity of the open file `fd` when it is a regular file; unknown for
/// anything else (a terminal, /dev/null, a pipe), which writing cannot empty.
FileIdentity regular_file_identity(int fd);

enum class OutputOpen { Opened, KeptFile, Failed };

/// Opens `path` write-only with `flags` added (O_APPEND ...), creating it
/// with `mode`, and empties it. A file among `kept` is closed again as it was
/// (KeptFile): O_TRUNC would empty it before its identity is known. `fd` is
/// set when Opened; errno says why when Failed.
[[nodiscard]] OutputOpen open_output_file(const std::string& path, int flags, mode_t mode,
                                          std::span<const FileIdentity> kept, int& fd);
