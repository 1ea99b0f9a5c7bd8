// Every file the game reads goes through here: the mounted packs first, then
// loose files under the program directory. Game paths are Shift-JIS with '\'
// separators; they are matched on disk component by component without regard
// to ASCII letter case, so a game copied from Windows runs unchanged. A path
// with a drive, a leading separator or a ".." component is never opened:
// nothing outside the game folder is read or written on a script's say-so.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hook_table.h"

namespace emaki {

// A block read from a file; its size is the number of bytes read.
using FileBuffer = std::vector<uint8_t>;

// The most one read may bring into memory (a file read whole, or an FBX
// file's unpacked contents): far above any game file of an 800 x 600 game,
// far below what would take the machine down. A larger read fails.
inline constexpr uint32_t kMaxReadBytes = 512u << 20;

// The folder holding the game, as a host (UTF-8) path. Nothing is changed
// in the process's current directory; names resolve against this.
void SetProgramDirectory(std::string hostPath);
const std::string& ProgramDirectory();

// The host path of a game path under the program directory, matching each
// component without regard to letter case; the last component need not
// exist (its case-matched form when it does). nullopt for a path that may
// not be opened (see above), whose folders do not exist, or that leads
// outside the game folder through a symbolic link.
std::optional<std::string> HostPathOf(std::string_view gamePath);

// A game path as a person reads it, for a line about the file: UTF-8 with
// '/'. With `asOnDisk`, a loose file is named as it is on disk, relative to
// the game folder (a lookup of "ScrBin\\_system.QBX" opens _system.qbx), so
// the name can be found there; otherwise the name as asked.
// A packed file is named as its pack holds it (an entry "pk.png" found
// as "Graph\\pk.PNG" is Graph/pk.png).
std::string ShownGamePath(std::string_view gamePath, bool asOnDisk);

// What a line about a game file asks of the layers above.
struct FileLineHooks {
  // The running statement as "Script/a.qbs:12: LoadPic"; empty when no
  // statement runs (or off the thread that runs the scripts).
  std::string (*runningStatement)() = nullptr;
};

// Who asked for the file a line is about: the restore or other cause in
// force (FileLineCause), else the running statement, else the engine's own
// load. Main thread: a load served later takes it along when asked.
std::string FileLineAsker();

// While it lives, a file asked for is put down to `cause` ("a restored
// page"), also inside a statement. Main thread; scopes nest.
class FileLineCause {
 public:
  explicit FileLineCause(const char* cause);
  ~FileLineCause();
  FileLineCause(const FileLineCause&) = delete;
  FileLineCause& operator=(const FileLineCause&) = delete;

 private:
  const char* previous_;
};

// One line about a game file: "Script/a.qbs:12: LoadPic: Graph/a.png: why".
std::string FileLine(std::string_view asker, std::string_view shownFile, std::string_view why);

template <>
FileLineHooks& HookStorage<FileLineHooks>();

// Opens a host file for reading when it is a regular file; a FIFO, a device
// or a folder is refused without blocking. The descriptor, or -1; the size
// in `outSize` when given.
int OpenRegularFile(const std::string& host, uint64_t* outSize);

// Caption of the open-failure box: the current application title, which the
// shell keeps here (the built-in title until it says otherwise).
void SetFileOpenBoxCaption(std::string captionSjis);
// That caption: the window's as the game set it. The engine's own boxes
// carry it, so a player sees whose game asks.
std::string GameBoxCaption();

// Where the last open of this thread found its file.
struct LastOpenResult {
  bool fromPack = false;
  bool scrambled = false;  // the pack entry is stored scrambled
  int directory = 0;       // -1 a pack under the program directory
};
LastOpenResult LastOpen();

// An open file: a pack entry or a loose file, read by absolute position so
// that the picture loader thread can share the layer.
class GameFile {
 public:
  GameFile() = default;
  GameFile(int fd, uint64_t start, uint32_t size, bool scrambled)
      : fd_(fd), start_(start), size_(size), scrambled_(scrambled) {}
  GameFile(GameFile&& other) noexcept;
  GameFile& operator=(GameFile&& other) noexcept;
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;
  ~GameFile();

  bool IsOpen() const { return fd_ >= 0; }
  uint32_t Size() const { return size_; }
  bool Scrambled() const { return scrambled_; }
  // Reads exactly `out.size()` bytes at `offset` from the start of the contents.
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;
  void Close();

 private:
  int fd_ = -1;
  uint64_t start_ = 0;
  uint32_t size_ = 0;
  bool scrambled_ = false;
};

// Opens `path`: with `searchPacks` each pack slot in order, then the loose
// file. With `report` a failed open shows "Cannot open file '%s'" with Retry
// and Cancel; Retry tries again, Cancel gives up. `retries` 0 and 1 both
// mean one attempt. The alternate directory is always empty in this system,
// so `searchAlternate` finds nothing more.
std::optional<GameFile> OpenGameFile(std::string_view path, bool searchPacks, bool searchAlternate, int retries,
                                     bool report);

// Reads the whole file (offset 0, length 0), or `length` bytes from `offset`
// (the rest when length is 0), unscrambling a scrambled pack entry and
// decompressing an FBX file. nullopt on failure.
std::optional<FileBuffer> ReadGameFile(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                                       uint32_t offset = 0, uint32_t length = 0);

// The whole file as ReadGameFile reads it, for a caller with a line of its
// own: a file that is there and cannot be used (too large, a scrambled
// entry that does not unscramble, FBX data that does not unpack) gives
// nullopt with the cause in `why`, said nowhere else; `why` stays empty
// when the file cannot be opened. ReadGameFile says such a cause itself,
// once per file.
std::optional<FileBuffer> ReadGameFileOrCause(std::string_view path, bool searchPacks, bool searchAlternate,
                                              std::string* why);

// Tests: every ReadGameFileOrCause made off the calling thread (the
// picture loader's) first waits this long; 0, the default, for none.
void SetSlowFileReads(uint32_t milliseconds);

// The same into the caller's buffer; false when the data does not fit it.
// `outLength` is set only on success.
bool ReadGameFileInto(std::string_view path, bool searchPacks, bool searchAlternate, bool report,
                      std::span<uint8_t> buffer, uint32_t* outLength, uint32_t offset = 0, uint32_t length = 0);

// Replaces a loose file whole: written to a temporary file beside it (its
// name followed by ".tmp" and six letters or digits), flushed, synced,
// renamed over it and the directory synced, so a failed write or a crash
// leaves the old file or the new one, whole. On failure `error` (when
// given) is the errno of the cause.
bool WriteGameFile(std::string_view path, std::span<const uint8_t> data, int* error = nullptr);
// The same off the frame: one writer thread takes the newest image of each
// path and writes it as WriteGameFile does, so a caller never waits for a
// disk; an image queued while an older one of the path still waits
// replaces it. False when the path cannot be written at all, `error` then
// as for WriteGameFile. A failed write is reported with its cause when the
// next image is queued or at the flush, once until a write succeeds again,
// naming `what` ("the global save") and the game path.
bool QueueGameFileWrite(std::string_view path, std::vector<uint8_t> data, int* error = nullptr,
                        std::string_view what = {});
// Waits until every queued image is on disk; false when a write since the
// last flush failed.
bool FlushGameFileWrites();
// Removes the temporary files that writes killed before their rename left
// in a game folder (empty: the program's directory): regular files named
// as the writer names them, whose target name `ours` accepts. How many.
int RemoveWriteLeftovers(std::string_view folder, const std::function<bool(std::string_view target)>& ours);
// Removes a loose file; false when there is none.
bool DeleteGameFile(std::string_view path);
// fsync of the directory holding a host path.
bool SyncParentDirectory(const std::string& hostPath);

// 1 when OpenGameFile (no retries, no box) succeeds.
bool FileExists(std::string_view path, bool searchPacks, bool searchAlternate);

// Last-write time (seconds since 1970) of the file OpenGameFile finds; a pack
// entry has its pack file's time.
bool GetFileWriteTime(int64_t* outTime, std::string_view path);
// Last-write time of a loose file in nanoseconds since 1970, as fine as the
// file system keeps it: an edit within one second must still be seen.
bool GetLooseFileWriteTimeNs(int64_t* outNanoseconds, std::string_view path);

// Creates every missing folder of the path; the part after the last '\' is a
// file name and is not created.
bool CreateDirectoryPath(std::string_view path);

// Kind of the drive holding the path: 0 unknown, 1 fixed, 2 network,
// 3 CD-ROM, 4 RAM disk, 5 removable.
int GetPathDriveKind(std::string_view path);

}  // namespace emaki
