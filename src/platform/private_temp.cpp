#include "platform/private_temp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace emaki::platform {

namespace {

constexpr size_t kTempLetters = 6;  // the X's mkdtemp fills
constexpr size_t kMaxPidDigits = 10;

std::string TempRoot() {
  const char* root = std::getenv("TMPDIR");
  return root && *root ? root : "/tmp";
}

// The process id in namePrefix + digits + "-" + six of mkdtemp's letters;
// 0 when the name is not of that form.
pid_t OwnerOf(std::string_view name, std::string_view namePrefix) {
  if (!name.starts_with(namePrefix)) return 0;
  name.remove_prefix(namePrefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > kMaxPidDigits) return 0;
  if (name.size() != dash + 1 + kTempLetters) return 0;
  long long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : name.substr(dash + 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
  if (pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// Only a process that is surely gone: a live one, or one of another user
// (EPERM), keeps its folder.
bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Empties and removes the directory `name` under `root` (an open folder)
// when it is a real directory of this user; its entries are unlinked, not
// followed, and a folder inside it keeps it in place.
bool RemoveOwnedDirectory(int root, const char* name) {
  struct stat before {};
  if (fstatat(root, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(before.st_mode) || before.st_uid != geteuid()) return false;
  const int fd = openat(root, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  // The folder looked at is the one opened, not one put in its place since.
  if (fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
    close(fd);
    return false;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    unlinkat(fd, entry->d_name, 0);
  }
  closedir(dir);
  return unlinkat(root, name, AT_REMOVEDIR) == 0;
}

}  // namespace

std::string MakePrivateTempDirectory(const std::string& namePrefix) {
  std::string pattern = TempRoot() + "/" + namePrefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return {};
  return std::string(name.data());
}

std::string MakeOwnedTempDirectory(const std::string& namePrefix) {
  return MakePrivateTempDirectory(namePrefix + std::to_string(getpid()) + "-");
}

int RemoveAbandonedTempDirectories(const std::string& namePrefix) {
  const int root = open(TempRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return 0;
  const int listed = fcntl(root, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listed < 0 ? nullptr : fdopendir(listed);
  if (!dir) {
    if (listed >= 0) close(listed);
    close(root);
    return 0;
  }
  // Names first: the folder is not changed while it is read.
  std::vector<std::string> abandoned;
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = OwnerOf(entry->d_name, namePrefix);
    if (owner != 0 && owner != getpid() && ProcessGone(owner)) abandoned.emplace_back(entry->d_name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& name : abandoned)
    if (RemoveOwnedDirectory(root, name.c_str())) ++removed;
  close(root);
  return removed;
}

ExclusiveWrite WriteExclusiveFile(const std::string& hostPath, std::span<const uint8_t> data) {
  const int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? ExclusiveWrite::kExists : ExclusiveWrite::kFailed;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool closed = close(fd) == 0;
  if (done == data.size() && closed) return ExclusiveWrite::kWritten;
  unlink(hostPath.c_str());
  return ExclusiveWrite::kFailed;
}

bool RemoveHostFile(const std::string& hostPath) { return unlink(hostPath.c_str()) == 0; }
bool RemoveHostDirectory(const std::string& hostPath) { return rmdir(hostPath.c_str()) == 0; }

}  // namespace emaki::platform
