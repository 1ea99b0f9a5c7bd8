#include "files/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "files/fbx_decoder.h"
#include "files/folder_listing.h"
#include "files/game_settings.h"
#include "files/pack_archive.h"
#include "files/path_names.h"
#include "files/scrambler.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace emaki {

namespace {

std::mutex g_settings_lock;
std::string g_program_directory = ".";
std::string g_open_box_caption = kBuiltInTitle;

thread_local LastOpenResult t_last_open;

std::string ProgramDirectoryCopy() {
  std::lock_guard lock(g_settings_lock);
  return g_program_directory;
}

std::optional<std::string> RealPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
}

// Whether `host` (an existing file or folder, or a name to be made in an
// existing folder) lies inside the game folder once every link is
// followed. Links that stay inside keep working.
// The program directory with its links followed, worked out once per
// directory set.
std::optional<std::string> RealProgramDirectory() {
  static std::string cachedFor;
  static std::optional<std::string> cached;
  std::lock_guard lock(g_settings_lock);
  if (!cached || cachedFor != g_program_directory) {
    cached = RealPathOf(g_program_directory);
    cachedFor = g_program_directory;
  }
  return cached;
}

bool InsideGameFolder(const std::string& host) {
  std::optional<std::string> root = RealProgramDirectory();
  if (!root) return false;
  std::optional<std::string> real = RealPathOf(host);
  if (!real) {
    if (errno != ENOENT) return false;
    struct stat st;
    // A dangling link is not followed here: it would be made outside.
    if (lstat(host.c_str(), &st) == 0) return false;
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return false;
    real = RealPathOf(host.substr(0, slash == 0 ? 1 : slash));
    if (!real) return false;
  }
  if (*root == "/") return true;
  return real->compare(0, root->size(), *root) == 0 && (real->size() == root->size() || (*real)[root->size()] == '/');
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a game path into its components; nullopt when it names something
// outside the game folder (a drive, a root, a parent folder).
std::optional<std::vector<std::string>> SplitGamePath(std::string_view path) {
  if (path.empty() || IsSeparator(path[0])) return std::nullopt;
  std::vector<std::string> parts(1);
  size_t i = 0;
  while (i < path.size()) {
    char c = path[i];
    if (c == ':' || c == '\0') return std::nullopt;
    if (i + 1 < path.size() && platform::IsCp932LeadByte(static_cast<uint8_t>(c))) {
      parts.back().append(path.substr(i, 2));
      i += 2;
      continue;
    }
    if (IsSeparator(c)) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
    ++i;
  }
  std::vector<std::string> kept;
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    if (part == "..") return std::nullopt;
    if (part == "." || (part.empty() && k + 1 < parts.size())) continue;
    kept.push_back(platform::Cp932ToUtf8(part));
  }
  return kept;
}

// The entry of `dir` named `name` without regard to ASCII case, exact first.
std::optional<std::string> FindInDirectory(const std::string& dir, const std::string& name) {
  return FindFolderEntry(dir, name);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Pack paths are keyed with '\' separators, folded for the slots' indexes.
std::string FoldedPackKey(std::string_view path) {
  std::string key = FoldedNoCase(path);
  size_t i = 0;
  while (i < key.size()) {
    if (i + 1 < key.size() && platform::IsCp932LeadByte(static_cast<uint8_t>(key[i]))) {
      i += 2;
      continue;
    }
    if (key[i] == '/') key[i] = '\\';
    ++i;
  }
  return key;
}

struct PackHit {
  int slotIndex;
  const PackSlot* slot;
  const PackEntry* entry;
};

// The first slot from `firstSlot` on that holds `path`.
std::optional<PackHit> FindInPacks(std::string_view path, int firstSlot = 0) {
  for (const PackLocation& at : FindFoldedPackLocations(FoldedPackKey(path))) {
    if (at.slot < firstSlot) continue;
    const PackSlot* slot = GetPackSlot(at.slot);
    return PackHit{at.slot, slot, &slot->directory[at.entry]};
  }
  return std::nullopt;
}

// The non-blocking descriptor of a regular file, or -1 (see OpenRegularFile).
int OpenRegularNonBlocking(const std::string& host, uint64_t* outSize) {
  // Non-blocking, so that a FIFO or a device named like a game file cannot
  // stop the open; only regular files are read.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder is what a mere existence test often meets; not worth a line.
    if (!S_ISDIR(st.st_mode)) {
      platform::LogError("refused %s: not a regular file", host.c_str());
      SpoilConsultedFolders();
    }
    close(fd);
    return -1;
  }
  if (outSize) *outSize = static_cast<uint64_t>(st.st_size);
  return fd;
}

// HostPathOf; with `mustExist` a last component its folder does not list
// gives nullopt at once, before the costly look at where the links lead.
std::optional<std::string> ResolveHostPath(std::string_view gamePath, bool mustExist) {
  auto parts = SplitGamePath(gamePath);
  if (!parts) return std::nullopt;
  std::string host = ProgramDirectoryCopy();
  for (size_t k = 0; k < parts->size(); ++k) {
    const std::string& part = (*parts)[k];
    if (part.empty()) break;  // a trailing separator names the folder itself
    bool last = k + 1 == parts->size();
    auto found = FindInDirectory(host, part);
    if (!found && (!last || mustExist)) return std::nullopt;
    host += "/" + (found ? *found : part);
    if (!last && !IsDirectory(host)) return std::nullopt;
  }
  if (!InsideGameFolder(host)) {
    platform::LogError("refused %s: it leads outside the game folder", host.c_str());
    SpoilConsultedFolders();
    return std::nullopt;
  }
  return host;
}

std::optional<GameFile> OpenLoose(std::string_view path) {
  auto host = ResolveHostPath(path, true);
  if (!host || !FolderListsEntry(*host)) return std::nullopt;
  uint64_t size = 0;
  int fd = OpenRegularFile(*host, &size);
  if (fd < 0) return std::nullopt;
  if (size > UINT32_MAX) {
    platform::LogError("refused %s: larger than 4 GiB", host->c_str());
    close(fd);
    return std::nullopt;
  }
  return GameFile(fd, 0, static_cast<uint32_t>(size), false);
}

std::optional<GameFile> OpenOnce(std::string_view path, bool searchPacks) {
  if (searchPacks) {
    // A pack whose file has gone missing since mounting falls through to
    // the next slot holding the name.
    for (auto hit = FindInPacks(path); hit; hit = FindInPacks(path, hit->slotIndex + 1)) {
      int fd = OpenRegularFile(hit->slot->hostPath, nullptr);
      if (fd < 0) continue;
      const PackEntry& entry = *hit->entry;
      t_last_open = {true, entry.Scrambled(), -1};
      return GameFile(fd, entry.offset, entry.size, entry.Scrambled());
    }
  }
  auto file = OpenLoose(path);
  if (file) t_last_open = {false, false, 0};
  return file;
}

// A file reached through a symbolic link answers from a folder the lookups
// did not consult: what is worked out from it may not be kept.
void SpoilIfLinked(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) SpoilConsultedFolders();
}

// Whether OpenOnce would open the file, without the calls that only a kept
// descriptor needs: the resolver asks this of a dozen names per picture.
bool ProbeOnce(std::string_view path, bool searchPacks) {
  if (searchPacks) {
    for (auto hit = FindInPacks(path); hit; hit = FindInPacks(path, hit->slotIndex + 1)) {
      // A kept resolution must notice the pack file going.
      NoteFolderOf(hit->slot->hostPath);
      SpoilIfLinked(hit->slot->hostPath);
      int fd = OpenRegularNonBlocking(hit->slot->hostPath, nullptr);
      if (fd < 0) continue;
      close(fd);
      t_last_open = {true, hit->entry->Scrambled(), -1};
      return true;
    }
  }
  auto host = ResolveHostPath(path, true);
  if (!host || !FolderListsEntry(*host)) return false;
  SpoilIfLinked(*host);
  uint64_t size = 0;
  int fd = OpenRegularNonBlocking(*host, &size);
  if (fd < 0) return false;
  close(fd);
  if (size > UINT32_MAX) {
    platform::LogError("refused %s: larger than 4 GiB", host->c_str());
    SpoilConsultedFolders();
    return false;
  }
  t_last_open = {false, false, 0};
  return true;
}

// A block of `count` bytes for a whole-file read, or false with the cause
// when the file is over the limit or the memory is not there.
bool AllocateRead(uint32_t count, FileBuffer& out, std::string* why) {
  if (count > kMaxReadBytes) {
    *why = std::to_string(count) + " bytes, more than the " + std::to_string(kMaxReadBytes) + " a file may have";
    return false;
  }
  try {
    out.assign(count, 0);
  } catch (const std::bad_alloc&) {
    *why = "out of memory reading its " + std::to_string(count) + " bytes";
    return false;
  }
  return true;
}

bool ReadAll(const GameFile& file, FileBuffer& out, std::string* why) {
  if (!AllocateRead(file.Size(), out, why)) return false;
  if (file.ReadAt(0, out)) return true;
  *why = "a read of it failed";
  return false;
}

// The window [offset, offset + length) of `size` bytes (length 0: the rest).
bool Window(uint32_t size, uint32_t offset, uint32_t length, uint32_t* count) {
  if (offset > size) return false;
  uint32_t rest = size - offset;
  *count = (length == 0 || length > rest) ? rest : length;
  return true;
}

bool IsFbxPath(std::string_view path) { return EqualsNoCase(path.substr(FindExtension(path)), "FBX"); }

// Reads an FBX file whole and returns its unpacked contents.
std::optional<FileBuffer> ReadFbx(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                                  std::string* why) {
  auto file = OpenGameFile(path, searchPacks, searchAlternate, 0, report);
  if (!file) return std::nullopt;
  FileBuffer stored;
  if (!ReadAll(*file, stored, why)) return std::nullopt;
  if (file->Scrambled() && !UnscrambleBuffer(stored, why)) return std::nullopt;
  // A file of nothing unpacked is no file to read.
  if (FbxUnpackedSize(stored) == 0 && stored.size() >= kFbxHeaderSize && std::memcmp(stored.data(), "FBX\1", 4) == 0) {
    *why = "its FBX header gives an unpacked size of 0";
    return std::nullopt;
  }
  try {
    return FbxUnpack(stored, kMaxReadBytes, why);
  } catch (const std::bad_alloc&) {
    *why = "out of memory unpacking its FBX data";
    return std::nullopt;
  }
}

// Reads the file whole or in part, unscrambled and unpacked; a file that is
// there and cannot be used leaves the cause in `why`.
std::optional<FileBuffer> ReadContents(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                                       uint32_t offset, uint32_t length, std::string* why) {
  if (IsFbxPath(path)) {
    auto plain = ReadFbx(path, searchPacks, searchAlternate, report, why);
    if (!plain) return std::nullopt;
    uint32_t count = 0;
    if (!Window(static_cast<uint32_t>(plain->size()), offset, length, &count)) return std::nullopt;
    if (offset > 0) std::copy(plain->begin() + offset, plain->begin() + offset + count, plain->begin());
    plain->resize(count);
    return plain;
  }
  auto file = OpenGameFile(path, searchPacks, searchAlternate, 0, report);
  if (!file) return std::nullopt;
  uint32_t count = 0;
  if (!Window(file->Size(), offset, length, &count)) return std::nullopt;
  // A scrambled entry unscrambles only as a whole.
  if (file->Scrambled() && count != file->Size()) return std::nullopt;
  FileBuffer data;
  if (!AllocateRead(count, data, why)) return std::nullopt;
  if (!file->ReadAt(offset, data)) {
    *why = "a read of it failed";
    return std::nullopt;
  }
  if (file->Scrambled() && !UnscrambleBuffer(data, why)) return std::nullopt;
  return data;
}

// Files whose refusal the layer has said itself; both threads read.
struct SaidRefusals {
  std::mutex lock;
  std::vector<std::string> paths;
};

SaidRefusals& Said() {
  static auto* const said = new SaidRefusals;  // never destroyed: the loader thread may still read
  return *said;
}

// One line a file, however often the game asks for it.
void SayRefusalOnce(std::string_view path, const std::string& why) {
  SaidRefusals& said = Said();
  const std::string shown = ShownGamePath(path, true);
  {
    const std::lock_guard lock(said.lock);
    if (std::find(said.paths.begin(), said.paths.end(), shown) != said.paths.end()) return;
    said.paths.push_back(shown);
  }
  platform::LogError("refused %s: %s", shown.c_str(), why.c_str());
}

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetProgramDirectory(std::string hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
  std::lock_guard lock(g_settings_lock);
  g_program_directory = hostPath.empty() ? std::string(".") : std::move(hostPath);
}

const std::string& ProgramDirectory() {
  std::lock_guard lock(g_settings_lock);
  return g_program_directory;
}

void SetFileOpenBoxCaption(std::string captionSjis) {
  std::lock_guard lock(g_settings_lock);
  g_open_box_caption = std::move(captionSjis);
}

std::string GameBoxCaption() {
  std::lock_guard lock(g_settings_lock);
  return g_open_box_caption;
}

std::optional<std::string> HostPathOf(std::string_view gamePath) { return ResolveHostPath(gamePath, false); }

int OpenRegularFile(const std::string& host, uint64_t* outSize) {
  int fd = OpenRegularNonBlocking(host, outSize);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// A control byte in a name (a terminal escape, a line break) is shown as
// \xNN, so a line about the file stays one plain line.
std::string EscapedControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte >= 0x20 && byte != 0x7F) {
      out += ch;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
  }
  return out;
}

}  // namespace

std::string ShownGamePath(std::string_view gamePath, bool asOnDisk) {
  if (asOnDisk) {
    if (auto hit = FindInPacks(gamePath)) {
      const PackEntry& entry = *hit->entry;
      return ShownGamePath(hit->slot->prefix + std::string(entry.name, strnlen(entry.name, kPackEntryNameSize)), false);
    }
    const std::optional<std::string> host = HostPathOf(gamePath);
    std::string root = ProgramDirectory();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (host && host->size() > root.size() + 1 && host->compare(0, root.size(), root) == 0 &&
        (*host)[root.size()] == '/')
      return EscapedControls(host->substr(root.size() + 1));
  }
  std::string shown = platform::Cp932ToUtf8(gamePath);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return EscapedControls(shown);
}

namespace {
FileLineHooks g_lineHooks;
const char* g_lineCause = nullptr;  // main thread
}  // namespace

template <>
FileLineHooks& HookStorage<FileLineHooks>() {
  return g_lineHooks;
}

std::string FileLineAsker() {
  // A restore run by a statement loads what the page kept, not what the
  // statement names.
  if (g_lineCause) return g_lineCause;
  std::string statement = g_lineHooks.runningStatement ? g_lineHooks.runningStatement() : std::string();
  return statement.empty() ? "the engine's own load" : statement;
}

FileLineCause::FileLineCause(const char* cause) : previous_(g_lineCause) { g_lineCause = cause; }
FileLineCause::~FileLineCause() { g_lineCause = previous_; }

std::string FileLine(std::string_view asker, std::string_view shownFile, std::string_view why) {
  std::string line(asker);
  line += ": ";
  line += shownFile;
  line += ": ";
  line += why;
  return line;
}

LastOpenResult LastOpen() { return t_last_open; }

GameFile::GameFile(GameFile&& other) noexcept
    : fd_(other.fd_), start_(other.start_), size_(other.size_), scrambled_(other.scrambled_) {
  other.fd_ = -1;
}

GameFile& GameFile::operator=(GameFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    start_ = other.start_;
    size_ = other.size_;
    scrambled_ = other.scrambled_;
    other.fd_ = -1;
  }
  return *this;
}

GameFile::~GameFile() { Close(); }

void GameFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool GameFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (fd_ < 0 || offset > size_ || out.size() > size_ - offset) return false;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(start_ + offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<GameFile> OpenGameFile(std::string_view path, bool searchPacks, bool /*searchAlternate*/, int retries,
                                     bool report) {
  t_last_open = {};
  int attempts = retries > 1 ? retries : 1;
  for (;;) {
    for (int i = 0; i < attempts; ++i) {
      auto file = OpenOnce(path, searchPacks);
      if (file) return file;
    }
    if (!report) return std::nullopt;
    std::string caption;
    {
      std::lock_guard lock(g_settings_lock);
      caption = g_open_box_caption;
    }
    std::string text = "Cannot open file '" + std::string(path) + "'";
    if (platform::ShowMessageBox(text, caption, platform::kBoxRetryCancel) != platform::kButtonRetry) {
      return std::nullopt;
    }
  }
}

std::optional<FileBuffer> ReadGameFile(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                                       uint32_t offset, uint32_t length) {
  std::string why;
  std::optional<FileBuffer> data = ReadContents(path, searchPacks, searchAlternate, report, offset, length, &why);
  if (!data && !why.empty()) SayRefusalOnce(path, why);
  return data;
}

namespace {
// A test seam, off unless asked: reads off the asking (main) thread wait
// first, as on a slow disk.
std::atomic<uint32_t> g_slowReadMs{0};
std::thread::id g_slowReadsAsker;
}  // namespace

void SetSlowFileReads(uint32_t milliseconds) {
  g_slowReadsAsker = std::this_thread::get_id();
  g_slowReadMs.store(milliseconds);
}

std::optional<FileBuffer> ReadGameFileOrCause(std::string_view path, bool searchPacks, bool searchAlternate,
                                              std::string* why) {
  why->clear();
  if (const uint32_t slow = g_slowReadMs.load(); slow != 0 && std::this_thread::get_id() != g_slowReadsAsker) {
    platform::SleepMs(slow);
  }
  return ReadContents(path, searchPacks, searchAlternate, false, 0, 0, why);
}

bool ReadGameFileInto(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                      std::span<uint8_t> buffer, uint32_t* outLength, uint32_t offset, uint32_t length) {
  if (!IsFbxPath(path)) {
    // The common case (saves, fixed-size tables) reads straight into place.
    auto file = OpenGameFile(path, searchPacks, searchAlternate, 0, report);
    if (!file) return false;
    if (file->Scrambled()) {
      file.reset();
    } else {
      uint32_t count = 0;
      if (!Window(file->Size(), offset, length, &count) || count > buffer.size()) return false;
      if (!file->ReadAt(offset, buffer.first(count))) return false;
      if (outLength) *outLength = count;
      return true;
    }
  }
  auto data = ReadGameFile(path, searchPacks, searchAlternate, report, offset, length);
  if (!data || data->size() > buffer.size()) return false;
  std::copy(data->begin(), data->end(), buffer.begin());
  if (outLength) *outLength = static_cast<uint32_t>(data->size());
  return true;
}

bool SyncParentDirectory(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash == 0 ? 1 : slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr char kTempPattern[] = ".tmpXXXXXX";
constexpr size_t kTempSuffixSize = 6;  // the X's mkostemp fills

// mkostemp's letters: what follows ".tmp" in a temporary file of ours.
bool IsTempSuffix(std::string_view suffix) {
  if (suffix.size() != kTempSuffixSize) return false;
  for (char c : suffix)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// 0, or the errno of the step that failed; the temporary file never stays.
int WriteHostFile(const std::string& host, std::span<const uint8_t> data) {
  std::string temp = host + kTempPattern;
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (!WriteAll(fd, data) || fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), host.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return error;
  }
  // The rename itself lasts only once the directory is on disk.
  return SyncParentDirectory(host) ? 0 : errno;
}

// Why a game path has no host file to write: a folder of it missing or not
// a folder, the path itself a folder, or a place outside the game folder.
int UnwritableReason(std::string_view path) {
  auto parts = SplitGamePath(path);
  if (!parts || parts->empty()) return EINVAL;
  std::string host = ProgramDirectoryCopy();
  for (size_t k = 0; k < parts->size(); ++k) {
    const bool last = k + 1 == parts->size();
    if ((*parts)[k].empty()) return EISDIR;
    auto found = FindInDirectory(host, (*parts)[k]);
    if (!found) return last ? EACCES : ENOENT;
    host += "/" + *found;
    if (!last && !IsDirectory(host)) return ENOTDIR;
  }
  return IsDirectory(host) ? EISDIR : EACCES;
}

// The writer thread's own state: images handed over under the lock, the
// host paths resolved by the caller, so the thread reads nothing else.
class BackgroundWriter {
 public:
  ~BackgroundWriter() {
    {
      std::unique_lock lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // `shown`: the file as its failure line names it.
  void Queue(std::string host, std::string shown, std::vector<uint8_t> data) {
    std::unique_lock lock(mutex_);
    ReportFailures(lock);
    for (Pending& p : pending_) {
      if (p.host != host) continue;
      p.data = std::move(data);
      return;
    }
    pending_.push_back({std::move(host), std::move(shown), std::move(data)});
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  bool Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !writing_; });
    const bool ok = failed_.empty() && !failedSinceFlush_;
    ReportFailures(lock);
    failedSinceFlush_ = false;
    return ok;
  }

 private:
  struct Pending {
    std::string host;
    std::string shown;
    std::vector<uint8_t> data;
  };
  struct Failure {
    std::string shown;
    int error;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      // Whatever is queued is written before the thread ends.
      if (pending_.empty()) return;
      Pending job = std::move(pending_.front());
      pending_.erase(pending_.begin());
      writing_ = true;
      lock.unlock();
      const int error = WriteHostFile(job.host, job.data);
      lock.lock();
      writing_ = false;
      if (error != 0) failedSinceFlush_ = true;
      // A cause is told once, until a write gets through again.
      if (error != 0 && error != lastError_) failed_.push_back({std::move(job.shown), error});
      lastError_ = error;
      if (pending_.empty()) idle_.notify_all();
    }
  }

  // On the caller's thread: the log is the main thread's.
  void ReportFailures(std::unique_lock<std::mutex>&) {
    for (const Failure& f : failed_) platform::LogError("Cannot write %s: %s", f.shown.c_str(), std::strerror(f.error));
    failed_.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<Pending> pending_;
  std::vector<Failure> failed_;
  int lastError_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  bool failedSinceFlush_ = false;
  std::thread thread_;
};

BackgroundWriter& Writer() {
  // Destroyed at exit, after the last image is written.
  static BackgroundWriter writer;
  return writer;
}

}  // namespace

bool WriteGameFile(std::string_view path, std::span<const uint8_t> data, int* error) {
  auto host = HostPathOf(path);
  const int why = !host || IsDirectory(*host) ? UnwritableReason(path) : WriteHostFile(*host, data);
  if (error) *error = why;
  return why == 0;
}

bool QueueGameFileWrite(std::string_view path, std::vector<uint8_t> data, int* error, std::string_view what) {
  // The same file again and again: its folder is looked up once, not at
  // every change of a flag.
  static std::string lastFolder, lastPath, lastHost;
  const std::string folder = ProgramDirectoryCopy();
  if (path != lastPath || folder != lastFolder || lastHost.empty()) {
    auto host = HostPathOf(path);
    lastFolder = folder;
    lastPath.assign(path);
    lastHost = host ? *host : std::string();
  }
  if (lastHost.empty() || IsDirectory(lastHost)) {
    if (error) *error = UnwritableReason(path);
    lastHost.clear();  // looked up again next time: the cause may be gone
    return false;
  }
  // The game path, as the game and the synchronous writes name a file.
  std::string shown(what);
  shown += (shown.empty() ? "'" : " '") + std::string(path) + "'";
  Writer().Queue(lastHost, std::move(shown), std::move(data));
  return true;
}

int RemoveWriteLeftovers(std::string_view folder, const std::function<bool(std::string_view)>& ours) {
  std::string host = ProgramDirectoryCopy();
  if (!folder.empty()) {
    auto found = HostPathOf(folder);
    if (!found || !IsDirectory(*found)) return 0;
    host = *found;
  }
  DIR* dir = opendir(host.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    const size_t mark = name.size() >= kTempMark.size() + kTempSuffixSize
                            ? name.size() - kTempMark.size() - kTempSuffixSize
                            : std::string_view::npos;
    if (mark == std::string_view::npos || mark == 0 || name.substr(mark, kTempMark.size()) != kTempMark ||
        !IsTempSuffix(name.substr(mark + kTempMark.size())) || !ours(name.substr(0, mark)))
      continue;
    names.emplace_back(name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = host + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

bool FlushGameFileWrites() { return Writer().Flush(); }

bool DeleteGameFile(std::string_view path) {
  auto host = HostPathOf(path);
  if (!host || IsDirectory(*host)) return false;
  return unlink(host->c_str()) == 0;
}

bool FileExists(std::string_view path, bool searchPacks, bool /*searchAlternate*/) {
  t_last_open = {};
  return ProbeOnce(path, searchPacks);
}

bool GetFileWriteTime(int64_t* outTime, std::string_view path) {
  std::string host;
  if (auto hit = FindInPacks(path)) {
    host = hit->slot->hostPath;
  } else if (auto loose = HostPathOf(path)) {
    host = *loose;
  } else {
    return false;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  if (outTime) *outTime = static_cast<int64_t>(st.st_mtime);
  return true;
}

bool GetLooseFileWriteTimeNs(int64_t* outNanoseconds, std::string_view path) {
  const std::optional<std::string> host = HostPathOf(path);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) return false;
  if (outNanoseconds) *outNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool CreateDirectoryPath(std::string_view path) {
  auto parts = SplitGamePath(path);
  if (!parts) return false;
  std::string host = ProgramDirectoryCopy();
  for (size_t k = 0; k + 1 < parts->size(); ++k) {
    const std::string& part = (*parts)[k];
    auto found = FindInDirectory(host, part);
    host += "/" + (found ? *found : part);
    if (!InsideGameFolder(host)) {
      platform::LogError("refused %s: it leads outside the game folder", host.c_str());
      return false;
    }
    if (found) {
      if (!IsDirectory(host)) return false;
      continue;
    }
    if (mkdir(host.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(host))) return false;
  }
  return true;
}

int GetPathDriveKind(std::string_view path) {
  std::string host = ProgramDirectoryCopy();
  if (auto resolved = HostPathOf(path)) host = *resolved;
  struct statfs fs;
  while (statfs(host.c_str(), &fs) != 0) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash == 0) return 0;
    host.resize(slash);
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return 3;
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return 2;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return 4;
    default: return 1;
  }
}

}  // namespace emaki
