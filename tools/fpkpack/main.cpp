// fpkpack: packs files into a pack archive (.fpk) the engine mounts.
//
//   fpkpack -o OUT.fpk [-p PREFIX] FILE...
//
// Each entry is named by its file's base name (at most 12 characters, no
// two alike ignoring case). PREFIX is the header's name prefix that lookups
// put in front of every entry name, e.g. "Graph/"; '/' is stored as '\', the
// separator the engine keys packs with. The pack is written beside OUT and
// renamed over it, so a failed run leaves no half pack behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tool_arguments.h"
#include "files/pack_archive.h"
#include "files/path_names.h"
#include "support/pack_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: fpkpack -o OUT.fpk [-p PREFIX] FILE...\n"
    "  packs the files into a pack archive the engine mounts, each entry named by its\n"
    "  file's base name; PREFIX (e.g. ScrBin/, Graph/, Sound/) goes before every entry name\n"
    "  in lookups. OUT is written whole or not at all.\n";

int Usage() { return tools::UsageError(kUsage); }

// A shell hands on a pattern that matches nothing as it was written, so
// "Dat/*" of an empty or missing folder arrives as a name.
bool IsPattern(const std::string& name) { return name.find_first_of("*?[") != std::string::npos; }
constexpr char kUnmatchedPattern[] = " (a pattern the shell matched to no file: is the folder empty or missing?)";

bool ReadWhole(const fs::path& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The stream buffer throws on a read error, whatever the stream's mask.
  try {
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;
  }
  return !in.bad();
}

bool WriteAtomically(const fs::path& target, const std::vector<uint8_t>& bytes) {
  std::string temp = target.string() + ".tmpXXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; a pack is an ordinary readable file.
  bool ok = fchmod(fd, 0644) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, target, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::string prefix;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i)
    if (tools::AsksForHelp(argv[i])) return tools::PrintUsage(kUsage);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "-o" || arg == "-p") && i + 1 < argc) {
      (arg == "-o" ? out : prefix) = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (out.empty() || files.empty()) return Usage();

  for (char& c : prefix)
    if (c == '/') c = '\\';
  // The prefix and its terminator share the header with the fixed fields.
  if (prefix.size() + 1 > emaki::kPackMaxHeaderSize - emaki::kPackHeaderFixedSize) {
    std::fprintf(stderr, "fpkpack: prefix longer than %zu bytes\n",
                 emaki::kPackMaxHeaderSize - emaki::kPackHeaderFixedSize - 1);
    return 1;
  }

  // Every name that cannot be an entry is named at once, so one run lists
  // all the files to rename or find.
  bool usable = true;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
      std::fprintf(stderr, "fpkpack: %s: no such file%s\n", file.c_str(), IsPattern(file) ? kUnmatchedPattern : "");
      usable = false;
    } else if (fs::is_directory(file, ec)) {
      std::fprintf(stderr, "fpkpack: %s: a folder, not a file\n", file.c_str());
      usable = false;
    } else if (name.empty() || name.size() > emaki::kPackEntryNameSize) {
      std::fprintf(stderr, "fpkpack: %s: entry names are 1 to %zu characters\n", file.c_str(),
                   emaki::kPackEntryNameSize);
      usable = false;
    }
  }
  if (!usable) return 1;

  emaki::test::PackWriter pack(prefix);
  std::vector<std::string> names;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    // Lookups ignore case, so two such names would hide one another.
    for (const std::string& earlier : names) {
      if (emaki::EqualsNoCase(earlier, name)) {
        std::fprintf(stderr, "fpkpack: %s: a second entry named %s\n", file.c_str(), earlier.c_str());
        return 1;
      }
    }
    std::vector<uint8_t> data;
    if (!ReadWhole(file, &data)) {
      std::fprintf(stderr, "fpkpack: cannot read %s\n", file.c_str());
      return 1;
    }
    names.push_back(name);
    pack.Add(name, std::move(data));
  }

  const std::vector<uint8_t> bytes = pack.Build();
  // Entry offsets and sizes are 32-bit.
  if (bytes.size() > UINT32_MAX) {
    std::fprintf(stderr, "fpkpack: the pack would pass 4 GiB\n");
    return 1;
  }
  if (!WriteAtomically(out, bytes)) {
    std::fprintf(stderr, "fpkpack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
