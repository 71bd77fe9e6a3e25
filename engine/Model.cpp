#include "Model.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

Engine::Engine() = default;

EngineHost& Engine::host() {
  static SilentHost silent;
  return Host != nullptr ? *Host : silent;
}

void CloseAllFiles(Engine& E) {
  if (E.InFile.Mode() == FileMode::Input) E.InFile.Close();
  TextFile* outputs[] = {&E.OutFile, &E.EchoFile, &E.TtcFile, &E.PfpFile, &E.RacFile,
                         &E.CurOutFile};
  for (TextFile* f : outputs) {
    if (f->Mode() == FileMode::Output) f->Close();
  }
}

bool CanOpenFile(const std::string& name) {
  struct stat st {};
  // Only a regular file: Linux opens a FIFO for reading and writing at once, so
  // the open alone would pass a file whose reading then waits for ever.
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The owner's write bit stands for the read-only attribute, also for a super-user.
  if ((st.st_mode & S_IWUSR) == 0) return false;
  // Read and write access, no creation, no truncation: the file stays as it was.
  const int fd = OpenRegularFile(name, O_RDWR);
  if (fd < 0) return false;
  if (::close(fd) != 0) throw EInOutError(errno, "I/O error " + std::to_string(errno) + ": '" + name + "'");
  return true;
}

std::string IntToStr2(word value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

std::string AnsiUpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void SetProgramFolder(Engine& E) {
  std::error_code ec;
  std::filesystem::current_path(E.host().ProgramFolder(), ec);
  if (ec) {
    throw EInOutError(ec.value(), "I/O error " + std::to_string(ec.value()) + " (" + ec.message() +
                                      "): '" + E.host().ProgramFolder() + "'");
  }
}

void ShowErrorBox(Engine& E, const std::string& caption, const std::string& text) {
  E.host().ShowMessage({caption, text, MsgKind::Error, MsgButtons::Ok});
}

void MessageDlg(Engine& E, const std::string& text, MsgKind kind) {
  const char* caption = "Information";
  switch (kind) {
    case MsgKind::Error: caption = "Error"; break;
    case MsgKind::Warning: caption = "Warning"; break;
    case MsgKind::Confirmation: caption = "Confirm"; break;
    case MsgKind::Information: break;
  }
  E.host().ShowMessage({caption, text, kind, MsgButtons::Ok});
}

}  // namespace svx
