// What message text reads from, and asks of, the subsystems above it: the
// page words the page and configuration commands keep, and the voice,
// motion, picture and flag services. Each hook left empty gives the least
// behaviour.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hook_table.h"

namespace emaki {

inline constexpr int kVoiceChannelCount = 4;
inline constexpr int kMotionSlotCount = 20;
inline constexpr int kMotionProgramLength = 8;
inline constexpr int kPageKindCount = 16;

inline constexpr uint32_t kRunSkipping = 0x800;
inline constexpr uint32_t kRunAutoRunning = 0x8000000;
// Milliseconds auto mode waits at a page end before the game sets its own.
inline constexpr int32_t kStartAutoWaitMs = 1500;

// Page words that the page and configuration commands write and message
// text reads (and, for a few, adds to).
struct MessagePageWords {
  int32_t pageStartFlags = 0;  // PageStartFlags
  int32_t currentPage = -1;    // page | kind << 28; -1 none
  int32_t currentPageFlags = 0;
  int32_t currentPageKind = 0;
  int32_t replayPageKind = 0;
  int32_t replayWindowObject = 0;
  int32_t fastModeFlag = 0;  // FastModeFlag
  std::array<int32_t, 2> charWaitSettings{};
  // Long enough to read a line by, until the game sets its own.
  std::array<int32_t, 2> autoWaitSettings{kStartAutoWaitMs, kStartAutoWaitMs};
  int32_t voiceWaitBits = 0;
  int32_t pageReadState = 0;                // 0 unread, 1 read
  std::array<int32_t, 4> messageOffsets{};  // MessageOffsets: x0, y0, x1, y1
  // PCM channel 0 for every voice until SEKWaitSet names others.
  std::array<int32_t, kVoiceChannelCount> voiceChannels{0, 0, 0, 0};
};
MessagePageWords& MessagePage();

// PageStartFlags bits of message text.
inline constexpr int32_t kPagePlatePending = 0x20;
inline constexpr int32_t kPageFaceAtStart = 0x02;
inline constexpr int32_t kPagePlateDrawn = 0x40;

// Motion slot status bits.
inline constexpr uint32_t kMotionActive = 0x80000000u;
inline constexpr uint32_t kMotionFinishRequest = 0x400;
inline constexpr uint32_t kMotionStepDone = 0x20000000;

using MotionProgram = std::array<int32_t, kMotionProgramLength>;

struct MessageHooks {
  void (*setRunModeFlags)(uint32_t bits, int operation) = nullptr;  // 1 or, 2 clear
  void (*requestFullRedraw)() = nullptr;                            // FullRedrawRequest
  int (*testGlobalFlag)(int32_t flag) = nullptr;
  void (*setGlobalValue)(int32_t index, int32_t value) = nullptr;
  void (*playPcm)(const char* name, int32_t channel, int32_t loop, int32_t position, int32_t volumeLeft,
                  int32_t volumeRight) = nullptr;
  void (*stopPcm)(int32_t channel) = nullptr;
  // The four words of a page-end rectangle or a voice record, null for none.
  int32_t* (*pageEndRect)(int32_t pair, int32_t rect) = nullptr;
  int32_t* (*voiceRecord)(int32_t record) = nullptr;
  // AutoDBStartSlot: 1 when a free slot took the program.
  int (*startMotion)(int32_t target, const MotionProgram& program, const MotionProgram& durations) = nullptr;
  // A motion slot's status word, program and current step; null past 19.
  uint32_t* (*motionStatus)(int slot) = nullptr;
  const MotionProgram* (*motionProgram)(int slot) = nullptr;
  int32_t (*motionStep)(int slot) = nullptr;
  uint32_t (*motionDefFlags)(int32_t def) = nullptr;
  // A restored slot that waits for the script to set its target.
  bool (*motionAwaitsTarget)(int slot) = nullptr;
  // Word 1 + part of the character record (MotionDef 0 to 19).
  int32_t* (*standPart)(int32_t character, int32_t part) = nullptr;
  // A picture into a surface (DXGLloadSurf, flags 0, cache hint -1): the
  // glyph sheets; without it no sheet picture is loaded.
  void (*loadPicture)(int surface, const char* fileName) = nullptr;
};
template <>
MessageHooks& HookStorage<MessageHooks>();
const MessageHooks& MessageHooksTable();

}  // namespace emaki
