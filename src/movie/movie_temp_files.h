// Copies of packed movies for playing from a file. They live in a directory
// of the process's own (not the shared temporary folder, where another user
// could plant or read a name), are created exclusively with mode 0600, and
// are deleted when their slot closes or at shutdown, or by a later start
// when the game was killed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emaki {

inline constexpr int kMaxTempMovieFiles = 256;

// The host path of a new copy named prefix + n + `extension` (n = 1, 2, ...
// up to the list's size); nullopt when no directory can be made, the list
// is full or no name could be written.
std::optional<std::string> CopyToTempMovieFile(std::span<const uint8_t> data, std::string_view extension);
// Deletes the file and drops it from the list (names compared without case).
void DeleteTempMovieFile(const std::string& hostPath);
// Deletes every listed file and the directory.
void DeleteAllTempMovieFiles();
// At start-up: the folders of copies that games killed before their
// shutdown left behind (their process gone), with their files; the number
// removed. Folders of games still running stay.
int RemoveAbandonedMovieCopies();

std::vector<std::string> TempMovieFiles();
// "" until the first copy.
const std::string& TempMovieDirectory();

}  // namespace emaki
