// Picture loading: a script names a picture, DXGLloadSurf finds it under
// the resource kind "Graph", takes it from the picture cache or reads and
// decodes the PNG or BMP into a fresh top-down 32-bit surface of its size,
// stamps the name and records a history part. A load can instead be queued
// for the background loader thread, which serves queued loads (lowest slot
// first) only while the budget the script grants is positive.
//
// The loader thread decodes into records of its own, away from the surface
// table; the main thread stores them into their slots, so no surface it
// can reach is ever freed or written by the thread. Each request carries
// its slot's serial; a newer request or a direct change of the slot (a
// direct load, a cache hit, SMake, SErase, SInit, a restored page) makes
// older requests and finished pictures stale, and a stale picture is
// freed, never stored: what the script asked last for a slot is what it
// shows. Finished pictures are stored at the tick's start and whenever a
// command reads or replaces their slot, so a poll within one turn sees its
// load end. The main thread still pauses the thread around every direct
// load and every display re-creation; the pause word and the counters are
// atomics, the requests with the finished loads and the cache have their
// own locks, and no thread ever holds two locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

inline constexpr uint32_t kLoadInBackground = 0x10000;

// 1 on success or when queued; 0 when the name does not resolve, the file
// cannot be read after 4 tries, the header is bad, the surface cannot be
// made or the PNG does not decode (the blank surface stays then). A failed
// load, direct or queued, writes the graphics debug line each time and
// names the file and the cause on stderr once per file.
int DXGLloadSurf(int slot, std::string_view name, uint32_t flags, int32_t cacheHint);
// While one lives, a picture the game does not have is not named on
// stderr: the engine looks for files of its own (the cursor sheet at
// start-up) that a game need not have. A file that is there and does not
// load is named all the same. Main thread.
class EnginePictureLoad {
 public:
  EnginePictureLoad();
  ~EnginePictureLoad();
  EnginePictureLoad(const EnginePictureLoad&) = delete;
  EnginePictureLoad& operator=(const EnginePictureLoad&) = delete;
};

// Alpha-composites the picture onto the slot with its top-left at (x, y);
// a slot without a picture (or listed with no parts) loads it plainly
// instead. The colour key is accepted and not used. 1 or 0.
int LoadPictureAdd(int slot, int32_t x, int32_t y, std::string_view name, uint32_t flags, uint32_t colourKey,
                   int32_t cacheHint);
// Composites the colour picture through the mask picture onto the slot and
// keeps the coverage in the alpha slot as grey. 1 or 0.
int LoadPictureAddMask(int slot, int alphaSlot, int32_t x, int32_t y, std::string_view colourName,
                       std::string_view maskName, uint32_t flags, int32_t cacheHint);
// Main thread, once a tick before the scripts run: every picture the
// thread has finished since takes its slot (freeing the old record), with
// its history part and its loaded or failed flag. Until then the slot keeps
// its old surface and the thread never touches the table.
void HandOverLoadedPictures();
// The same for one slot; every command that reads or replaces a slot calls
// it first.
void HandOverLoadedPicture(int slot);

// The newest queued load of a slot: none (never queued, or a direct change
// since), waiting (pending, or being decoded), loaded or failed. Takes a
// finished picture of the slot in first.
enum class QueuedLoad { kNone, kWaiting, kLoaded, kFailed };
QueuedLoad QueuedLoadState(int slot);
// A direct change of the slot: its pending request and finished picture
// are dropped, and a picture being decoded for it will be freed.
void DropQueuedPicture(int slot);
// A restore: every request and finished picture dropped and the queue
// count 0. Each request is dropped as DropQueuedPicture drops one, so the
// budget loses only what exceeds the loads still queued: a grant of the
// whole queue ends at 0, loads granted beyond it stay.
void DropAllQueuedPictures();
// 1 pause (returns once no load is in progress), 0 run; pauses do not nest.
int PauseLoaderThread(int pause);
// The name a direct load of `name` stamps its picture with; "" when the
// name resolves to no file.
std::string PictureStampOf(std::string_view name);
// The name cut to 31 bytes, and kept whole beside for SChk; 1.
int StampSurfaceName(int slot, std::string_view name);

// Requests queued and not yet served.
int32_t LoadQueueCount();
// Nothing queued, being decoded or waiting to be handed over.
bool PictureLoaderIdle();
// Queued loads the thread may still perform; 0 at start.
int32_t LoadBudget();
// SAsyncCtrl 1: a count, or with a negative one the current queue count.
void GrantLoadBudget(int32_t loads);
// 0 run, 1 pause asked, 2 paused.
int32_t LoaderPauseWord();
bool LoaderThreadStarted();
// The slot's queued name ("" when none is queued).
std::string QueuedPictureName(int slot);
// Returns once the thread waits with nothing it may do (queue empty, budget
// spent or paused); at once without a thread. Tests and shutdown use it.
void WaitForLoaderIdle();

// Stops and joins the thread (shutdown); requests stay as they are.
void ShutdownPictureLoader();
// Thread joined, requests, counters, pause word and the files already
// named cleared (tests).
void ResetPictureLoader();

}  // namespace emaki
