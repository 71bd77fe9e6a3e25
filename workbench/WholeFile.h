// Files the workbench writes whole or not at all. The new contents go to a
// temporary file beside the target and take the target's name only once every
// byte is written and on disk, so a full disk, a read-only file system or a
// folder that has gone leave the old file as it was. Only a regular file (or
// a name that is not there yet) is written: a FIFO, a device or a socket of
// the name is refused with kNotARegularFile, a folder with EISDIR. Every step reports the
// system's own error code (errno), so that a box can name the real reason.
#pragma once

#include <QByteArray>
#include <QString>

#include "Errors.h"

namespace svx {

struct WholeFileOptions {
  // The owner's write bit of the target or of its folder stands for the
  // read-only attribute, which refuses even an administrator (EACCES), as the
  // engine's own files take it.
  bool ReadOnlyAttribute = false;
  // Where the folder takes no temporary file (EACCES) but the target may be
  // written, it is overwritten in place, after the room for the new contents
  // has been reserved: a disk without that room still leaves it whole, a file
  // system that cannot reserve room refuses the write (EOPNOTSUPP), and a
  // write that fails midway puts the old contents back (kTargetDamaged when
  // that fails too).
  bool DirectWhereNoTemporaryFile = false;
};

// A write in place that failed after it had changed the target, and could
// not put the old contents back either: the target holds neither whole. No
// errno has this value.
constexpr int kTargetDamaged = -1;

class WholeFileWriter {
 public:
  explicit WholeFileWriter(const QString& path, WholeFileOptions options = {});
  // A write that has not taken the target's name leaves no file behind.
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Writes `bytes` where they wait for Commit; the target is not touched yet.
  // 0, or the error code of the step that failed.
  int Write(const QByteArray& bytes);
  // After a Write, before the Commit: the target as it is now is kept under
  // `backup` too (a hard link, or a copy where the file system takes none),
  // replacing an older backup in one step; the target keeps its name all the
  // while. Nothing to keep when there is no target. 0, or the error code.
  // A write in place keeps no backup (EACCES): the folder that took no
  // temporary file takes no second name either.
  int BackUpTarget(const QString& backup);
  // The written contents become the target, and its folder is synced so that
  // the new name outlasts a power cut. 0, or the error code.
  int Commit();
  // After a Commit that gave kTargetDamaged: the error code of the write
  // that failed.
  int DamageCause() const { return damageCause_; }
  // The file that is replaced: the path, or the file that a link leads to.
  const QString& Target() const { return target_; }

 private:
  int Refused(int code);
  int PrepareInPlace(const QByteArray& native, const QByteArray& bytes);
  int WriteInPlace();

  QString target_;
  WholeFileOptions options_;
  QByteArray temporary_;  // the temporary file's native name, empty when none
  QByteArray bytes_;      // kept for a write in place
  QByteArray old_;        // the target's contents before a write in place
  int fd_ = -1;
  int damageCause_ = 0;
  bool inPlace_ = false;
  bool written_ = false;
};

// Write and Commit in one. 0, or the error code of the step that failed.
int WriteWholeFile(const QString& path, const QByteArray& bytes, WholeFileOptions options = {});

// The system's text for an error code ("No space left on device").
QString SystemErrorText(int code);

// The run-time library's I/O error for a file that could not be written:
// "I/O error 28 (No space left on device): 'name'".
EInOutError WriteError(int code, const QString& name);

}  // namespace svx
