/*
 * Implements the helpers declared in TestSupport.h. TempDir claims a randomly named folder under
 * the system temporary folder and removes it with everything inside when destroyed. InChildWithin
 * forks, lets the child run the body and send its text back through a pipe, and has the parent
 * read until the pipe ends or a deadline passes, killing the child in the latter case. EngineTest
 * builds its members in declaration order (dir_, host_, engine_, E), points the host's program
 * folder and the working folder at the temporary folder, and restores the old working folder
 * before that folder is removed.
 */
#include "TestSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace svx::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("svx-test-" + std::to_string(rd()));
    // create_directory returns false when the name already exists, so a clash with another run
    // just draws a new random number.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Adds the owner bits back to the folder itself in case a test took them away; both calls report
  // into ec, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // Every line must be closed: for "a\r\nb\r\n", start moves 0, 3, 6 and ends equal to the size,
  // while "a\r\nb" leaves start at 3 and fails.
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Searching again from at + 1 counts overlaps: "aa" stands 3 times in "aaaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i == 0 test keeps text[i - 1] in range; "a\nb\r\n" becomes "a\r\nb\r\n", the existing CR
    // LF untouched.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

void MakeNotAFile(const std::string& kind, const std::string& path) {
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path << ": " << std::strerror(errno);
  } else if (kind == "socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    // Copies the terminating NUL too; the ASSERT_LT above guarantees it fits.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_EQ(bound, 0) << path << ": " << std::strerror(errno);
  } else if (kind == "folder") {
    std::filesystem::create_directory(path);
  } else {
    // Any other kind is taken as the target of a symbolic link.
    std::filesystem::create_symlink(kind, path);
  }
}

std::optional<std::string> InChildWithin(int seconds, const std::function<std::string()>& body) {
  int pipeFds[2];
  // Setup failures come back as text rather than nullopt, so the caller's comparison fails and
  // shows the reason.
  if (::pipe(pipeFds) != 0) return std::string("no pipe: ") + std::strerror(errno);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::string("no child: ") + std::strerror(errno);
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = e.what();
    }
    // Loops over partial writes; _exit then ends the child without running the parent's atexit
    // handlers or destructors.
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    // A timeout or an interrupted poll just goes round again, recomputing the time left until the
    // deadline check breaks out.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // A read of 0 means the child closed its end of the pipe, that is, it has exited.
    if (n <= 0) {
      ended = true;
    } else {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Only a child still running past the deadline is killed; waitpid reaps it in either case so no
  // zombie remains.
  if (!ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(pipeFds[0]);
  if (!ended) return std::nullopt;
  return text;
}

// host_ is built after dir_, but its program folder can only be set once dir_ exists, so it is set
// in the body.
EngineTest::EngineTest()
    : host_(std::string()), engine_(std::make_unique<Engine>()), E(*engine_) {
  host_.SetProgramFolder(dir_.path().string());
  E.Host = &host_;
  oldCwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
}

EngineTest::~EngineTest() {
  std::error_code ec;
  // The old working folder is restored here, before dir_ is destroyed and its folder removed; a
  // failure is ignored.
  std::filesystem::current_path(oldCwd_, ec);
}

}  // namespace svx::test
