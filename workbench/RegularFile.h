// Reading a file whole, for the windows that show what a file holds: only a
// regular file is read, and its open never waits (a FIFO without a writer
// would hold the open, and the program with it). The opening itself is the
// engine's OpenRegularFile, which the workbench's other opens use too.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "TextFile.h"

namespace svx {

// The whole file, or nullopt when it cannot be opened for reading as a file
// (a folder, a FIFO or a device never is). A read that fails later throws
// EInOutError.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The whole file, where one that cannot be opened is a failed read too
// (EInOutError, "Read error on file ..." with the system's reason).
QByteArray ReadWholeFileOrFail(const QString& path);

}  // namespace svx
