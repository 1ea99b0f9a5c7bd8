/*
 * Finds the running program through Linux's /proc/self/exe link and cuts off the file name.
 */
#include "platform/process.h"

#include <unistd.h>

#include <climits>

namespace emaki::platform {

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so n gives the length.
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/app" gives "/", "/opt/app" gives "/opt".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace emaki::platform
