#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <linux/falloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"

namespace svx {

namespace {

constexpr int kMaxLinkDepth = 128;
constexpr int kNameAttempts = 100;

// The file that a chain of links leads to (also when it does not exist yet);
// the path itself when it is no link or the chain does not end.
QString LinkTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

bool OwnerMayNotWrite(const QByteArray& native) {
  struct stat st {};
  return ::stat(native.constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

QByteArray RandomSuffix() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(".");
  for (int i = 0; i < 6; ++i) suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
  return suffix;
}

// Every byte at the start of the file, or the error code; `written`, when
// given, counts the bytes written.
int WriteAtStart(int fd, const QByteArray& bytes, qsizetype* written = nullptr) {
  qsizetype uncounted = 0;
  qsizetype& done = written != nullptr ? *written : uncounted;
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += n;
  }
  return 0;
}

int SyncFolderOf(const QString& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be written but not read cannot be synced by us.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int code = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  // A file system that syncs no folders says so with EINVAL.
  return code == EINVAL ? 0 : code;
}

}  // namespace

WholeFileWriter::WholeFileWriter(const QString& path, WholeFileOptions options)
    : target_(LinkTarget(path)), options_(options) {}

WholeFileWriter::~WholeFileWriter() { Refused(0); }

int WholeFileWriter::Refused(int code) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  bytes_.clear();
  old_.clear();
  inPlace_ = false;
  written_ = false;
  return code;
}

int WholeFileWriter::Write(const QByteArray& bytes) {
  Refused(0);
  damageCause_ = 0;
  const QByteArray native = QFile::encodeName(target_);
  if (options_.ReadOnlyAttribute &&
      (OwnerMayNotWrite(QFile::encodeName(QFileInfo(target_).absolutePath())) || OwnerMayNotWrite(native))) {
    return EACCES;
  }
  struct stat st {};
  const bool exists = ::stat(native.constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  // A FIFO, a device or a socket of the name is nothing to replace.
  if (exists && !S_ISREG(st.st_mode)) return kNotARegularFile;
  if (exists && ::access(native.constData(), W_OK) != 0) return errno;

  int code = 0;
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    temporary_ = native + RandomSuffix();
    // A new file takes the usual rights, a replaced one keeps its own.
    fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? st.st_mode & 07777 : 0666);
    code = fd_ < 0 ? errno : 0;
    if (code != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    if (code != EACCES || !exists || !options_.DirectWhereNoTemporaryFile) return code;
    return PrepareInPlace(native, bytes);
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);  // past the creation mask
  if (const int failed = WriteAtStart(fd_, bytes); failed != 0) return Refused(failed);
  // A disk that turns the data down late says so here, before the old file goes.
  if (::fsync(fd_) != 0) return Refused(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Refused(errno);
  written_ = true;
  return 0;
}

int WholeFileWriter::PrepareInPlace(const QByteArray& native, const QByteArray& bytes) {
  fd_ = OpenRegularFile(native.toStdString(), O_RDWR);
  if (fd_ < 0) return Refused(errno);
  // The room is taken before a byte changes, and the file keeps its size
  // until the commit. Where it cannot be taken, a write could stop halfway:
  // the save is refused instead.
  if (!bytes.isEmpty() && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0) return Refused(errno);
  // What a failed write puts back.
  for (char buffer[65536];;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(old_.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(errno);
    if (n == 0) break;
    old_.append(buffer, n);
  }
  bytes_ = bytes;
  inPlace_ = true;
  written_ = true;
  return 0;
}

int WholeFileWriter::BackUpTarget(const QString& backup) {
  if (!written_) return EBADF;
  const QByteArray native = QFile::encodeName(target_);
  if (!QFileInfo::exists(target_)) return 0;
  if (inPlace_) return EACCES;
  const QByteArray bak = QFile::encodeName(backup);
  // The old file under a second name: the target keeps its own throughout,
  // and an older backup is replaced in one step.
  int code = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && code == EEXIST; ++attempt) {
    const QByteArray link = bak + RandomSuffix();
    code = ::link(native.constData(), link.constData()) == 0 ? 0 : errno;
    if (code != 0) continue;
    code = ::rename(link.constData(), bak.constData()) == 0 ? 0 : errno;
    // Where the backup already is the target (a hard link of it), the
    // rename does nothing and leaves the new name too: it goes either way.
    ::unlink(link.constData());
    return code;
  }
  // A file system without links takes a copy.
  if (code != EPERM && code != EMLINK && code != EOPNOTSUPP && code != ENOSYS) return code;
  try {
    const std::optional<QByteArray> old = ReadWholeFile(target_);
    if (!old) return errno != 0 ? errno : EIO;
    return WriteWholeFile(backup, *old);
  } catch (const EInOutError& e) {
    return e.Code != 0 ? e.Code : EIO;
  }
}

int WholeFileWriter::Commit() {
  if (!written_) return Refused(EBADF);
  if (inPlace_) return WriteInPlace();
  if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0) return Refused(errno);
  temporary_.clear();
  written_ = false;
  // The new name is on the disk only once its folder is.
  return SyncFolderOf(target_);
}

int WholeFileWriter::WriteInPlace() {
  qsizetype written = 0;
  int code = WriteAtStart(fd_, bytes_, &written);
  // A write refused at its first byte has changed nothing.
  const bool changed = code == 0 || written > 0;
  if (code == 0 && ::ftruncate(fd_, bytes_.size()) != 0) code = errno;
  if (code == 0 && ::fsync(fd_) != 0) code = errno;
  if (code != 0 && changed) {
    // The old contents go back where the new ones stopped; the room taken
    // for the new ones holds them. Only once they are on the disk again is
    // the file whole.
    if (WriteAtStart(fd_, old_) != 0 || ::ftruncate(fd_, old_.size()) != 0 || ::fsync(fd_) != 0) {
      damageCause_ = code;
      code = kTargetDamaged;
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && code == 0) code = errno;
  return Refused(code);
}

int WriteWholeFile(const QString& path, const QByteArray& bytes, WholeFileOptions options) {
  WholeFileWriter writer(path, options);
  if (const int code = writer.Write(bytes); code != 0) return code;
  return writer.Commit();
}

QString SystemErrorText(int code) { return QString::fromLocal8Bit(IoReasonText(code).c_str()); }

EInOutError WriteError(int code, const QString& name) {
  return EInOutError(code, "I/O error " + std::to_string(code) + " (" + IoReasonText(code) + "): '" +
                              name.toLocal8Bit().toStdString() + "'");
}

}  // namespace svx
