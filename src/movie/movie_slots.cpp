/*
 * Plays movies in a fixed set of slots, each holding one or more sources that share a window, a
 * volume and a running state. A request first goes through PrepareSource, which finds and opens
 * the file, and only then is the slot changed by BuildSlot or AddSource; MovieRun starts the
 * decoders. After that MoviePollEvents has to be called regularly, since it decodes, draws, loops
 * and closes slots that have ended. Pushing copies all slots onto a stack in the same shared
 * state, and the copies share their decoders with the live slots. Placement, looping and running
 * take effect only on a slot that has been built.
 */
#include "movie/movie_slots.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "display/display.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "movie/movie_draw.h"
#include "movie/movie_hooks.h"
#include "movie/movie_temp_files.h"
#include "platform/log.h"
#include "platform/movie_decoder.h"

namespace emaki {
namespace {

// The live slots and the saved copies of them. Entries of stack below depth are in use, and
// closing is 1 while CloseSlot is at work.
struct MovieState {
  std::array<MovieSlot, kMovieSlotCount> slots{};
  std::array<std::array<MovieSlot, kMovieSlotCount>, kMovieStackDepth> stack{};
  int depth = 0;
  int closing = 0;
};

MovieState& State() {
  static MovieState state;
  return state;
}

// Kept apart from MovieState because slots are copied and assigned whole, which a mutex does not
// allow. The slot functions here do not take these locks themselves; they are handed out through
// MovieSlotLock.
std::array<std::mutex, kMovieSlotCount>& Locks() {
  static std::array<std::mutex, kMovieSlotCount> locks;
  return locks;
}

MovieHooks g_hooks;

bool ValidSlot(int slot) { return slot >= 0 && slot < kMovieSlotCount; }

void LogLoadError(std::string_view name) {
  platform::DebugLog(platform::kLogMovies, "Movie Load Error:[%.*s]", static_cast<int>(name.size()), name.data());
}

// Movie files already named on stderr: one line a file, however often the
// game plays it.
std::vector<std::string>& Said() {
  static std::vector<std::string> said;
  return said;
}

// The shown name alone is the key, so a file already named for one reason stays quiet for another
// until ResetMovieSlots empties the list.
void SayOnce(std::string_view asker, const std::string& shown, std::string_view why) {
  std::vector<std::string>& said = Said();
  if (std::find(said.begin(), said.end(), shown) != said.end()) return;
  said.push_back(shown);
  platform::LogError("%s", FileLine(asker, shown, why).c_str());
}

// A file that is there and does not play: a loose one by its name on disk,
// a packed one as its pack has it.
void ReportRefusedMovie(std::string_view asker, std::string_view resolved, std::string_view why) {
  SayOnce(asker, ShownGamePath(resolved, true), why);
}

std::string_view OpenRefusal() {
  if (!platform::MovieLibrariesLoaded()) return "not played: the FFmpeg libraries did not load";
  return "not a movie this build can play (an MPEG-1 system stream)";
}

// Said once the decoding has come across it; what decoded has played.
void ReportFault(MovieSource& source) {
  // AdvanceSlot asks at every poll, so the flag on the source spares the work once its fault has
  // been told.
  if (source.faultSaid) return;
  const platform::MovieDecoder::Fault fault = source.decoder->FaultMet();
  if (fault == platform::MovieDecoder::Fault::kNone) return;
  source.faultSaid = true;
  switch (fault) {
    case platform::MovieDecoder::Fault::kNone: return;
    case platform::MovieDecoder::Fault::kCutShort:
      ReportRefusedMovie(source.asker, source.resolvedName, "cut short (it plays up to the cut)");
      return;
    case platform::MovieDecoder::Fault::kDamaged:
      ReportRefusedMovie(source.asker, source.resolvedName, "damaged (it plays what decodes)");
      return;
  }
}

// A source ready to go into a slot: found, copied or read, and opened.
struct PreparedSource {
  std::string resolvedName;
  std::string fileName;
  int32_t flags = 0;
  std::shared_ptr<platform::MovieDecoder> decoder;
  std::string asker;
};

// Gives nothing when the file is not found, cannot be read or cannot be copied. No slot is touched
// here, so after such a failure whatever the slot was playing goes on.
std::optional<PreparedSource> PrepareSource(std::string_view name, uint32_t playFlags) {
  PreparedSource out;
  out.asker = FileLineAsker();
  uint32_t where = 0;
  if (!ResolveResourcePath(&out.resolvedName, kPathBytes, &where, name, "Movie", kMovieSearchFlags)) {
    LogLoadError(name);
    SayOnce(out.asker, ShownRequest(name, "Movie"), "not found in the game folder or its packs");
    return std::nullopt;
  }
  // The upper half of playFlags belongs to the source and the lower half to the slot's display:
  // 0x00020001 gives source flags 2 and display flags 1.
  out.flags = static_cast<int32_t>(playFlags >> 16);
  out.decoder = std::make_shared<platform::MovieDecoder>();
  bool opened = false;
  if (where & kFoundInPack) {
    std::optional<FileBuffer> bytes = ReadGameFile(out.resolvedName, true, true, false);
    if (!bytes) {
      LogLoadError(name);
      ReportRefusedMovie(out.asker, out.resolvedName, "cannot be read");
      return std::nullopt;
    }
    if (playFlags & kMoviePlayTempCopy) {
      std::optional<std::string> copy = CopyToTempMovieFile(*bytes, ExtensionWithDot(out.resolvedName));
      if (!copy) {
        LogLoadError(name);
        ReportRefusedMovie(out.asker, out.resolvedName, "cannot be copied to a temporary file to play from");
        return std::nullopt;
      }
      out.fileName = *copy;
      // This mark makes DropSource delete the copy when the source goes.
      out.flags |= kMovieSourceTempFile;
      opened = out.decoder->OpenFile(out.fileName);
    } else {
      // Packed and not copied: played from the block read here (with or
      // without the memory flag, since a pack entry has no file to open).
      out.fileName = out.resolvedName;
      opened = out.decoder->OpenMemory(std::move(*bytes));
    }
  } else {
    out.fileName = out.resolvedName;
    // Here fileName is the game's own file. With the mark left on, DropSource would pass that file
    // on for deletion.
    out.flags &= ~kMovieSourceTempFile;
    // Without a host path the decoder stays unopened, and the source is treated like one that was
    // refused.
    if (std::optional<std::string> host = HostPathOf(out.resolvedName)) opened = out.decoder->OpenFile(*host);
  }
  // Kept in the slot even so: it counts as ended at the next poll.
  if (!opened) {
    LogLoadError(name);
    ReportRefusedMovie(out.asker, out.resolvedName, OpenRefusal());
  }
  return out;
}

// The decoder is paused explicitly because a pushed copy of the slot may still share it; dropping
// this reference alone would not stop it then.
void DropSource(MovieSource& source, bool deleteTempFile) {
  if (source.decoder) source.decoder->Pause();
  if (deleteTempFile && (source.flags & kMovieSourceTempFile)) DeleteTempMovieFile(source.fileName);
  source = MovieSource{};
}

bool Decodable(const MovieSource& source) { return source.decoder && source.decoder->IsOpen(); }

// Stops playing but keeps the sources and the placement, so MovieRun can start the slot again.
void StopSlot(MovieSlot& s) {
  s.valueA = 0;
  s.valueB = 0;
  for (int i = 0; i < s.sourceCount; ++i) {
    if (s.sources[i].decoder) s.sources[i].decoder->Pause();
  }
  s.running = 0;
}

// Brings the slot back to its empty, unbuilt state. MoviePopState passes false because the saved
// copy it is about to put back still uses the temporary files.
void CloseSlot(int slot, bool deleteTempFiles) {
  MovieState& st = State();
  st.closing = 1;
  MovieSlot& s = st.slots[slot];
  StopSlot(s);
  for (MovieSource& source : s.sources) DropSource(source, deleteTempFiles);
  s = MovieSlot{};
  NoDrawFlag() = 0;
  st.closing = 0;
}

void BuildSlot(int slot, PreparedSource&& source) {
  // Closing first pauses the old sources and removes their temporary copies before their names are
  // overwritten.
  CloseSlot(slot, true);
  MovieSlot& s = State().slots[slot];
  s.slotNumber = slot;
  s.built = true;
  s.sources[0].resolvedName = std::move(source.resolvedName);
  s.sources[0].fileName = std::move(source.fileName);
  s.sources[0].flags = source.flags;
  s.sources[0].decoder = std::move(source.decoder);
  s.sources[0].asker = std::move(source.asker);
  s.sourceCount = 1;
  s.displayFlags = 1;
}

// Adds a further source to a built slot. The rectangle is taken relative to the window's corner
// and kept as fractions of its size, so the source follows when the window is later resized.
void AddSource(int slot, PreparedSource&& source, int32_t x, int32_t y, int32_t width, int32_t height, float alpha) {
  MovieSlot& s = State().slots[slot];
  if (s.sourceCount >= kMovieSourceCount) {
    // A full slot takes no more sources. The prepared one is still dropped properly, or its
    // temporary copy would be left behind.
    MovieSource dropped{
        source.resolvedName, source.fileName, source.flags, std::move(source.decoder), {}, 1.0f, {}, false};
    DropSource(dropped, true);
    return;
  }
  const MovieWindow window = MovieWindowOf(slot);
  const float w = window.width > 0 ? static_cast<float>(window.width) : 1.0f;
  const float h = window.height > 0 ? static_cast<float>(window.height) : 1.0f;
  MovieSource& added = s.sources[s.sourceCount++];
  added.resolvedName = std::move(source.resolvedName);
  added.fileName = std::move(source.fileName);
  added.flags = source.flags;
  added.decoder = std::move(source.decoder);
  added.asker = std::move(source.asker);
  // In a 640 x 480 window, x 160, y 120, width 320 and height 240 become 0.25, 0.25, 0.75, 0.75.
  // DrawMovieSlot multiplies them back.
  added.rect = {x / w, y / h, (x + width) / w, (y + height) / h};
  added.alpha = alpha;
  // MovieRun has already passed for a running slot, so a latecomer gets the slot's volume and its
  // start here. In a paused slot it waits for PauseSlot to resume it.
  if (s.running && Decodable(added)) {
    added.decoder->SetVolumePan(s.volumeMillibels, s.balance);
    if (!s.paused) added.decoder->Play();
  }
}

// Sets one level for the whole slot. Its sound class comes from the first source alone: a file
// name beginning with "ef", in either case, counts as a sound effect.
void ApplyVolume(MovieSlot& s) {
  const bool soundEffect = strncasecmp(std::string(FileNamePart(s.sources[0].resolvedName)).c_str(), "ef", 2) == 0;
  int32_t left = 100;
  int32_t right = 100;
  if (g_hooks.masterVolume) g_hooks.masterVolume(soundEffect, &left, &right);
  // 100 percent becomes 0 and 50 percent becomes -5000. With left 80 and right 50, l is -2000 and
  // r is -5000, so the volume is the louder -2000 and the balance -3000, towards the left.
  const int32_t l = left * 100 - 10000;
  const int32_t r = right * 100 - 10000;
  s.volumeMillibels = std::max(l, r);
  s.balance = r - l;
  for (int i = 0; i < s.sourceCount; ++i) {
    if (Decodable(s.sources[i])) s.sources[i].decoder->SetVolumePan(s.volumeMillibels, s.balance);
  }
}

// Acts only on a change of state in a running slot, so repeated calls with the same value do
// nothing.
void PauseSlot(MovieSlot& s, int pause) {
  if (!s.running) return;
  if (pause && !s.paused) {
    for (int i = 0; i < s.sourceCount; ++i) {
      if (s.sources[i].decoder) s.sources[i].decoder->Pause();
    }
    s.paused = 1;
  } else if (!pause && s.paused) {
    for (int i = 0; i < s.sourceCount; ++i) {
      if (Decodable(s.sources[i])) s.sources[i].decoder->Play();
    }
    s.paused = 0;
  }
}

// Decodes what each source's clock has reached and shows it; true when the
// whole slot has come to its end (a source that cannot be decoded has
// ended from the start).
bool AdvanceSlot(int slot) {
  MovieSlot& s = State().slots[slot];
  bool fresh = false;
  bool ended = true;
  for (int i = 0; i < s.sourceCount; ++i) {
    MovieSource& source = s.sources[i];
    if (!Decodable(source)) continue;
    // Pump runs for each decodable source whatever the earlier ones returned, so all of them keep
    // up even when one picture is already new.
    fresh |= source.decoder->Pump();
    ReportFault(source);
    if (!source.decoder->Finished()) ended = false;
  }
  // A slot with display flags 0 is still decoded to its end, only not drawn.
  if (fresh && s.displayFlags) DrawMovieSlot(s, MovieWindowOf(slot));
  return ended;
}

// Slot -1 means every slot and gives 1 whatever the single results were. Otherwise the result is
// that of fn, or 0 for a number out of range.
template <typename Fn>
int ForSlots(int slot, Fn fn) {
  if (slot == -1) {
    for (int i = 0; i < kMovieSlotCount; ++i) fn(i);
    return 1;
  }
  if (!ValidSlot(slot)) return 0;
  return fn(slot);
}

}  // namespace

template <>
MovieHooks& HookStorage<MovieHooks>() {
  return g_hooks;
}
const MovieHooks& MovieHooksTable() { return g_hooks; }

int MovieInit() {
  MovieShutdown();
  return 1;
}

int MovieShutdown() {
  MovieState& st = State();
  for (int i = 0; i < kMovieSlotCount; ++i) {
    if (st.slots[i].built) CloseSlot(i, true);
  }
  st.slots = {};
  // Saved copies still hold decoders, so the stack is emptied before the temporary files are
  // deleted.
  st.stack = {};
  st.depth = 0;
  DeleteAllTempMovieFiles();
  return 1;
}

// Replaces whatever the slot held and starts it. The placement has to be set before MovieRun,
// which reads the display flags to decide whether to raise the no-draw flag.
int MoviePlay(int slot, std::string_view name, int32_t boundSurface, int32_t x, int32_t y, int32_t width,
              int32_t height, uint32_t playFlags, int32_t loop, int32_t /*alpha*/, int32_t valueA, int32_t valueB) {
  if (!ValidSlot(slot)) return 0;
  std::optional<PreparedSource> source = PrepareSource(name, playFlags);
  if (!source) return 0;
  BuildSlot(slot, std::move(*source));
  MovieSetRect(slot, boundSurface, x, y, width, height, static_cast<int32_t>(playFlags & 0xFFFF));
  MovieSetLoop(slot, loop);
  MovieRun(slot, valueA, valueB);
  return 1;
}

int MovieAddSource(int slot, std::string_view name, int32_t boundSurface, int32_t x, int32_t y, int32_t width,
                   int32_t height, uint32_t playFlags, int32_t loop, int32_t alpha) {
  if (!ValidSlot(slot)) return 0;
  std::optional<PreparedSource> source = PrepareSource(name, playFlags);
  if (!source) return 0;
  // The first source builds the slot and sets its placement and loop, but does not start it; that
  // takes a MovieRun. For later sources the bound surface, the loop and the lower half of
  // playFlags are ignored.
  if (State().slots[slot].sourceCount == 0) {
    BuildSlot(slot, std::move(*source));
    MovieSetRect(slot, boundSurface, x, y, width, height, static_cast<int32_t>(playFlags & 0xFFFF));
    MovieSetLoop(slot, loop);
    return 1;
  }
  // The script gives the mixer alpha as a level 0..255.
  AddSource(slot, std::move(*source), x, y, width, height, std::clamp(alpha, 0, 255) / 255.0f);
  return 1;
}

int MovieClose(int slot) {
  return ForSlots(slot, [](int i) {
    if (!State().slots[i].built) return 0;
    CloseSlot(i, true);
    return 1;
  });
}

// A negative width or height stands for the picture's own size, worked out in MovieWindowOf.
// Nothing is redrawn here; the new placement shows with the next fresh picture.
int MovieSetRect(int slot, int32_t boundSurface, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t displayFlags) {
  if (!ValidSlot(slot) || !State().slots[slot].built) return 0;
  MovieSlot& s = State().slots[slot];
  s.boundSurface = boundSurface;
  s.x = x;
  s.y = y;
  s.width = width;
  s.height = height;
  s.displayFlags = displayFlags;
  return 1;
}

int MovieSetLoop(int slot, int32_t loop) {
  if (!ValidSlot(slot) || !State().slots[slot].built) return 0;
  State().slots[slot].loop = loop;
  return 1;
}

int MovieRun(int slot, int32_t valueA, int32_t valueB) {
  if (!ValidSlot(slot) || !State().slots[slot].built) return 0;
  MovieSlot& s = State().slots[slot];
  // The volume is set before any decoder plays, so the first sound already has the right level.
  ApplyVolume(s);
  if (s.displayFlags) NoDrawFlag() = 1;
  s.running = 1;
  s.paused = 0;
  s.valueA = valueA;
  s.valueB = valueB;
  for (int i = 0; i < s.sourceCount; ++i) {
    if (Decodable(s.sources[i])) s.sources[i].decoder->Play();
  }
  return 1;
}

// The slot stays built with its sources in place; MovieClose is what empties it.
int MovieStop(int slot) {
  return ForSlots(slot, [](int i) {
    MovieSlot& s = State().slots[i];
    if (!s.built || !s.running) return 0;
    StopSlot(s);
    return 1;
  });
}

int MoviePause(int slot, int pause) {
  return ForSlots(slot, [pause](int i) {
    MovieSlot& s = State().slots[i];
    if (!s.built) return 0;
    PauseSlot(s, pause);
    return 1;
  });
}

int MovieAnyActive() {
  for (const MovieSlot& s : State().slots) {
    if (s.running) return 1;
  }
  return 0;
}

// Carries every running, unpaused slot forward by one step. The result is 1 when there was such a
// slot at all, even if it ended and was closed in this very poll.
int MoviePollEvents() {
  int active = 0;
  for (int i = 0; i < kMovieSlotCount; ++i) {
    MovieSlot& s = State().slots[i];
    if (!s.built || !s.running || s.paused) continue;
    active = 1;
    if (!AdvanceSlot(i)) continue;
    bool anyDecodable = false;
    for (int k = 0; k < s.sourceCount; ++k) anyDecodable |= Decodable(s.sources[k]);
    // A slot with nothing decodable never loops: it would end again at
    // every poll and keep the game from drawing.
    if (s.loop && anyDecodable) {
      // Sources start over together, once the last of them has finished; a shorter one waits at
      // its end until then.
      for (int k = 0; k < s.sourceCount; ++k) {
        if (Decodable(s.sources[k])) s.sources[k].decoder->SeekMs(0);
      }
      continue;
    }
    StopSlot(s);
    CloseSlot(i, true);
  }
  return active;
}

// Gives the lowest slot bound to the surface, or -1. Paused slots are found, stopped ones are not.
int MovieFindById(int32_t surface) {
  for (int i = 0; i < kMovieSlotCount; ++i) {
    const MovieSlot& s = State().slots[i];
    if (s.built && s.running && s.boundSurface == surface) return i;
  }
  return -1;
}

// Pauses the running slots and saves a copy of all of them. With the stack full nothing is paused
// or saved, though the result is still 1.
int MoviePushState() {
  MovieState& st = State();
  if (st.depth >= kMovieStackDepth) return 1;
  for (int i = 0; i < kMovieSlotCount; ++i) {
    MovieSlot& s = st.slots[i];
    // A slot still marked from an outer push keeps its saved values; saving again would record the
    // pause made by that push as if the game had asked for it.
    if (!s.built || !s.running || s.pushed) continue;
    s.savedPositionMs = MoviePositionMs(i);
    s.savedPaused = s.paused;
    PauseSlot(s, 1);
    s.pushed = 1;
  }
  // Copied only after the loop, so the copies carry the saved position and the pushed mark that
  // MoviePopState looks for.
  st.stack[st.depth++] = st.slots;
  return 1;
}

int MoviePopState() {
  MovieState& st = State();
  if (st.depth == 0) return 1;
  std::array<MovieSlot, kMovieSlotCount>& saved = st.stack[--st.depth];
  for (int i = 0; i < kMovieSlotCount; ++i) {
    MovieSlot& back = saved[i];
    // Slots that were not running at the push are not restored: whatever they hold by now stays.
    if (!back.built || !back.running || !back.pushed) continue;
    // The saved copy shares the decoders (and through them the temporary
    // copies and memory), so closing the live slot keeps them.
    CloseSlot(i, false);
    st.slots[i] = back;
    MovieSlot& s = st.slots[i];
    // Closing paused the shared decoders, so they have to be started again. This also applies the
    // current master volume, which may have changed since the push.
    MovieRun(i, s.valueA, s.valueB);
    for (int k = 0; k < s.sourceCount; ++k) {
      MovieSource& source = s.sources[k];
      // Only when it was moved while pushed: a plain pause leaves it in place.
      if (k == 0 && Decodable(source) && source.decoder->PositionMs() != s.savedPositionMs) {
        source.decoder->SeekMs(s.savedPositionMs);
      }
    }
    // MovieRun has just cleared the paused state, so a movie that was paused before the push is
    // paused again here.
    if (s.savedPaused) PauseSlot(s, 1);
    s.pushed = 0;
  }
  // Lets go of the shared decoders; otherwise this unused entry would keep them alive after their
  // slot is closed.
  saved = {};
  return 1;
}

// A number out of range gets the nearest slot's lock: -1 gives that of slot 0. Locking and
// unlocking with the same number therefore still match.
std::mutex& MovieSlotLock(int slot) { return Locks()[std::clamp(slot, 0, kMovieSlotCount - 1)]; }
void LockMovieSlot(int slot) { MovieSlotLock(slot).lock(); }
void UnlockMovieSlot(int slot) { MovieSlotLock(slot).unlock(); }
int& MovieClosing() { return State().closing; }

// Clamped as well, so there is always a slot to look at; an unbuilt one reads as an empty default.
const MovieSlot& MovieSlotView(int slot) { return State().slots[std::clamp(slot, 0, kMovieSlotCount - 1)]; }

// Negative sizes are filled in from the first source. If that one cannot be decoded they stay
// negative, and DrawMovieSlot then finds no area to draw.
MovieWindow MovieWindowOf(int slot) {
  const MovieSlot& s = MovieSlotView(slot);
  MovieWindow w{s.x, s.y, s.width, s.height};
  const MovieSource& first = s.sources[0];
  if (Decodable(first)) {
    if (w.width < 0) w.width = first.decoder->Width();
    if (w.height < 0) w.height = first.decoder->Height();
  }
  return w;
}

int MovieStackDepth() { return State().depth; }

int64_t MoviePositionMs(int slot) {
  const MovieSource& first = MovieSlotView(slot).sources[0];
  return Decodable(first) ? first.decoder->PositionMs() : 0;
}

// Also forgets which files were named, so their messages can appear again, and puts the hooks back
// to their defaults.
void ResetMovieSlots() {
  MovieShutdown();
  Said().clear();
  g_hooks = MovieHooks{};
}

}  // namespace emaki
