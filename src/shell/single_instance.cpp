#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/log.h"

namespace emaki {

namespace {

constexpr char kWindowClassName[] = "TARNVEL_GAMES_CLASS";
int g_lockFd = -1;

// The folder as the file system names it; a folder that cannot be resolved
// keeps its absolute spelling.
std::string RealFolderPath(const std::string& folder) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(folder, error);
  if (error) real = std::filesystem::absolute(folder, error).lexically_normal();
  return real.string();
}

// FNV-1a, 64 bits: a short stable file-name part for any path.
std::string FolderKey(const std::string& realPath) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : realPath) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::string DefaultInstanceLockPath(const std::string& gameFolder) {
  const std::string name = std::string(kWindowClassName) + "-" + FolderKey(RealFolderPath(gameFolder));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + name + ".lock";
  std::error_code error;
  std::string temp = std::filesystem::temp_directory_path(error).string();
  if (error || temp.empty()) temp = "/tmp";
  // The temporary directory is shared: the user id keeps the lock per user.
  return temp + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

bool AcquireSingleInstance(const std::string& lockPath) {
  ReleaseSingleInstance();
  // No link is followed: a planted link cannot make us create or lock another file.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    platform::LogError("cannot open the instance lock %s: %s", lockPath.c_str(), std::strerror(errno));
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    platform::LogError("another copy of the game is running (it holds the lock %s)", lockPath.c_str());
    close(fd);
    return false;
  }
  g_lockFd = fd;
  return true;
}

void ReleaseSingleInstance() {
  if (g_lockFd < 0) return;
  flock(g_lockFd, LOCK_UN);
  close(g_lockFd);
  g_lockFd = -1;
}

}  // namespace emaki
