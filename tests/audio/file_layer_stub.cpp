// Stand-in for the file layer until it lands: loose files under the program
// directory only.
#include <fstream>
#include <iterator>

#include "files/file_access.h"

namespace emaki {

namespace {
std::string g_program_directory;

std::string HostPath(std::string_view gamePath) {
  std::string path = g_program_directory + "/";
  for (char c : gamePath) path += c == '\\' ? '/' : c;
  return path;
}
}  // namespace

void SetProgramDirectory(std::string hostPath) { g_program_directory = std::move(hostPath); }
const std::string& ProgramDirectory() { return g_program_directory; }

std::optional<FileBuffer> ReadGameFile(std::string_view path, bool, bool, bool, uint32_t, uint32_t) {
  std::ifstream in(HostPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  return FileBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(std::string_view path, bool, bool) { return std::ifstream(HostPath(path)).good(); }

}  // namespace emaki
