// A fresh program directory for one test, removed afterwards; the pack slots
// are emptied on both ends so tests do not see each other's packs.
#pragma once

#include <string>
#include <vector>

namespace emaki::test {

class TempGameDir {
 public:
  TempGameDir();
  ~TempGameDir();
  TempGameDir(const TempGameDir&) = delete;
  TempGameDir& operator=(const TempGameDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a file under the directory ('/'-separated, UTF-8).
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  bool Write(const std::string& relative, const std::vector<uint8_t>& data) const;
  bool Write(const std::string& relative, const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace emaki::test
