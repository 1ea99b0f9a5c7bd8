#include "files/resource_resolver.h"

#include "files/file_access.h"
#include "files/folder_listing.h"
#include "files/path_names.h"
#include "platform/text_encoding.h"

namespace emaki {

const ResourceKindRow kResourceKindTable[46] = {
    {"Script", "", nullptr},        {"Script", "Script\\", nullptr},
    {"Script", "Script\\", ".FBX"}, {"Script", "Script\\", ".QBS"},
    {"Script", "Script\\", ".QBH"}, {"Script", "Script\\", ".QBI"},
    {"ScrBin", "ScrBin\\", ".FBX"}, {"ScrBin", "ScrBin\\", ".QBX"},
    {"ScrBin", "ScrBin\\", ".IPT"}, {"Graph", "", nullptr},
    {"Graph", "Graph\\", nullptr},  {"Graph", "Graph\\", ".FBX"},
    {"Graph", "Graph\\", ".BMP"},   {"Graph", "Graph\\", ".PNG"},
    {"Graph", "Graph\\", ".DDS"},   {"Sound", "", nullptr},
    {"Sound", "Sound\\", nullptr},  {"Sound", "Sound\\", ".WAV"},
    {"Sound", "Sound\\", ".OGG"},   {"BGM", "", nullptr},
    {"BGM", "Sound\\", nullptr},    {"BGM", "Sound\\", ".WAV"},
    {"BGM", "Sound\\", ".OGG"},     {"SE", "", nullptr},
    {"SE", "Sound\\", nullptr},     {"SE", "Sound\\", ".WAV"},
    {"SE", "Sound\\", ".OGG"},      {"Voice", "", nullptr},
    {"Voice", "Sound\\", nullptr},  {"Voice", "Sound\\", ".WAV"},
    {"Voice", "Sound\\", ".OGG"},   {"Movie", "", nullptr},
    {"Movie", "Movie\\", nullptr},  {"Movie", "Movie\\", ".MPG"},
    {"Movie", "Movie\\", ".MPE"},   {"Movie", "Movie\\", ".MPA"},
    {"Movie", "Movie\\", ".MPEG"},  {"Movie", "Movie\\", ".AVI"},
    {"Movie", "Movie\\", ".WMV"},   {"Dat", "", nullptr},
    {"Dat", "Dat\\", nullptr},      {"Dat", "Dat\\", ".FBX"},
    {"Dat", "Dat\\", ".DAT"},       {"Dat", "Dat\\", ".TXT"},
    {"Dat", "Dat\\", ".CPD"},       {"", "", nullptr},
};

namespace {

struct RequestParts {
  std::string_view drive;
  std::string_view folder;
  std::string_view name;
  std::string_view extension;  // with its dot
};

RequestParts SplitRequest(std::string_view request) {
  RequestParts parts;
  size_t start = 0;
  if (request.size() >= 2 && request[1] == ':' &&
      ((request[0] >= 'A' && request[0] <= 'Z') || (request[0] >= 'a' && request[0] <= 'z'))) {
    parts.drive = request.substr(0, 2);
    start = 2;
  }
  size_t folder_end = start;
  size_t dot = std::string_view::npos;
  size_t i = start;
  while (i < request.size()) {
    if (i + 1 < request.size() && platform::IsCp932LeadByte(static_cast<uint8_t>(request[i]))) {
      i += 2;
      continue;
    }
    if (request[i] == '\\' || request[i] == '/') {
      folder_end = i + 1;
      dot = std::string_view::npos;
    } else if (request[i] == '.') {
      dot = i;
    }
    ++i;
  }
  parts.folder = request.substr(start, folder_end - start);
  size_t name_end = dot == std::string_view::npos ? request.size() : dot;
  parts.name = request.substr(folder_end, name_end - folder_end);
  parts.extension = request.substr(name_end);
  return parts;
}

class Search {
 public:
  Search(std::string* out, size_t outSize, uint32_t* foundWhere, uint32_t flags)
      : out_(out), out_size_(outSize), found_where_(foundWhere), flags_(flags) {}

  // Tests one candidate; on a hit stores it with its found-where bits.
  bool Try(std::string candidate, uint32_t extraBits) {
    last_ = std::move(candidate);
    if (!FileExists(last_, flags_ & kSearchPacks, false)) return false;
    LastOpenResult where = LastOpen();
    uint32_t bits = extraBits;
    if (where.fromPack) bits |= kFoundInPack;
    if (where.fromPack && where.scrambled) bits |= kFoundScrambled;
    Store(bits);
    return true;
  }

  // Not found: the out path holds the last candidate built.
  bool Fail() {
    Store(0);
    return false;
  }
  bool Fail(std::string candidate) {
    last_ = std::move(candidate);
    return Fail();
  }

 private:
  void Store(uint32_t bits) {
    *out_ = last_.substr(0, platform::Cp932CutLength(last_, out_size_ - 1));
    if (found_where_) *found_where_ = bits;
  }

  std::string* out_;
  size_t out_size_;
  uint32_t* found_where_;
  uint32_t flags_;
  std::string last_;
};

}  // namespace

bool ResolveResourcePath(std::string* outPath, size_t outSize, uint32_t* foundWhere, std::string_view request,
                         std::string_view kind, uint32_t flags) {
  if (!outPath || outSize < 1 || request.empty()) return false;
  const FolderListingPass pass;
  Search search(outPath, outSize, foundWhere, flags);
  RequestParts parts = SplitRequest(request);

  // Names are resolved under the program directory only: a drive or a
  // rooted folder is never searched.
  if (!parts.drive.empty() || (!parts.folder.empty() && (parts.folder[0] == '\\' || parts.folder[0] == '/'))) {
    return search.Fail(std::string(request));
  }

  std::string base = std::string(parts.folder) + std::string(parts.name);
  if (search.Try(base + std::string(parts.extension), 0)) return true;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ResourceKindRow& row : kResourceKindTable) {
      if (row.kind[0] == '\0') break;
      if (!EqualsNoCase(row.kind, kind)) continue;
      std::string candidate = pass == 0 ? base : row.subDirectory + base;
      candidate += row.extension ? std::string_view(row.extension) : parts.extension;
      if (search.Try(std::move(candidate), kFoundByKind)) return true;
    }
  }
  return search.Fail();
}

}  // namespace emaki
