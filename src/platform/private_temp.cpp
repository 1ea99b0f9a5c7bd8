#include "platform/private_temp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace emaki::platform {

std::string MakePrivateTempDirectory(const std::string& namePrefix) {
  const char* root = std::getenv("TMPDIR");
  std::string base = root && *root ? root : "/tmp";
  std::string pattern = base + "/" + namePrefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return {};
  return std::string(name.data());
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
