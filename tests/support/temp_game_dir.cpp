#include "support/temp_game_dir.h"

#include <stdlib.h>

#include <filesystem>

#include "files/file_access.h"
#include "files/pack_archive.h"
#include "support/pack_writer.h"

namespace emaki::test {

TempGameDir::TempGameDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "emaki-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) path_ = pattern;
  SetProgramDirectory(path_);
  UnmountAllPacks();
}

TempGameDir::~TempGameDir() {
  // A global save still queued would land in the directory while it is
  // removed, leave it behind and log its failure into a later test.
  FlushGameFileWrites();
  UnmountAllPacks();
  SetProgramDirectory(".");
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool TempGameDir::Write(const std::string& relative, const std::vector<uint8_t>& data) const {
  return WriteHostFile(*this / relative, data);
}

bool TempGameDir::Write(const std::string& relative, const std::string& text) const {
  return Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace emaki::test
