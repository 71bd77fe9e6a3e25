// Opening and reading files without ever waiting in open(): only a regular
// file is used (a FIFO without a writer would hold the open, and the program
// with it; a device or a folder is no file of ours).
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <optional>

#include <sys/types.h>

namespace svx {

// The error code of a name that is there but is no regular file (a FIFO, a
// device, a socket); a folder has EISDIR.
constexpr int kNotARegularFile = ENXIO;  // as a FIFO without a peer answers a write

// A descriptor of the regular file `native`, opened with `flags` (O_NONBLOCK
// and O_CLOEXEC added, O_NONBLOCK taken off again once the file is known to be
// regular); -1 with errno set when it cannot be opened or is no regular file.
// A name that is there as anything else is refused before it is opened, so
// that a device is never opened at all; O_TRUNC is not passed on.
int OpenRegularFile(const QByteArray& native, int flags, mode_t mode = 0666);

// The whole file, or nullopt when it cannot be opened for reading as a file
// (a folder, a FIFO or a device never is). A read that fails later throws
// EInOutError.
std::optional<QByteArray> ReadWholeFile(const QString& path);

}  // namespace svx
