#include "movie/movie_temp_files.h"

#include <strings.h>

#include <algorithm>
#include <array>

#include "files/game_settings.h"
#include "platform/private_temp.h"

namespace emaki {
namespace {

// Followed by the process id, so a later start can tell a live owner's
// folder from one a killed game left.
constexpr char kTempMovieFolderPrefix[] = "emaki-movie-";

struct TempState {
  std::string directory;
  std::array<std::string, kMaxTempMovieFiles> files;  // "" = free entry
};

TempState& State() {
  static TempState state;
  return state;
}

}  // namespace

std::optional<std::string> CopyToTempMovieFile(std::span<const uint8_t> data, std::string_view extension) {
  TempState& s = State();
  auto entry = std::find(s.files.begin(), s.files.end(), std::string());
  if (entry == s.files.end()) return std::nullopt;
  if (s.directory.empty()) s.directory = platform::MakeOwnedTempDirectory(kTempMovieFolderPrefix);
  if (s.directory.empty()) return std::nullopt;
  // Bounded: the directory is ours, so a name is taken only by our own
  // copies, of which there are at most as many as the list holds.
  for (int n = 1; n <= kMaxTempMovieFiles; ++n) {
    std::string path = s.directory + "/" + kGamePrefix + std::to_string(n) + std::string(extension);
    switch (platform::WriteExclusiveFile(path, data)) {
      case platform::ExclusiveWrite::kWritten: *entry = path; return path;
      case platform::ExclusiveWrite::kExists: continue;
      case platform::ExclusiveWrite::kFailed: return std::nullopt;
    }
  }
  return std::nullopt;
}

void DeleteTempMovieFile(const std::string& hostPath) {
  platform::RemoveHostFile(hostPath);
  for (std::string& f : State().files) {
    if (!f.empty() && strcasecmp(f.c_str(), hostPath.c_str()) == 0) f.clear();
  }
}

void DeleteAllTempMovieFiles() {
  TempState& s = State();
  for (std::string& f : s.files) {
    if (!f.empty()) platform::RemoveHostFile(f);
    f.clear();
  }
  if (!s.directory.empty()) platform::RemoveHostDirectory(s.directory);
  s.directory.clear();
}

int RemoveAbandonedMovieCopies() { return platform::RemoveAbandonedTempDirectories(kTempMovieFolderPrefix); }

std::vector<std::string> TempMovieFiles() {
  std::vector<std::string> out;
  for (const std::string& f : State().files) {
    if (!f.empty()) out.push_back(f);
  }
  return out;
}

const std::string& TempMovieDirectory() { return State().directory; }

}  // namespace emaki
