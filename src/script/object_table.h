// The object table: every displayed thing and every script context is one
// 62-word record. Objects 0 to 1499 are display objects, 1500 is the main
// script context. The drawing words belong to the scene code, the script
// words to the interpreter, but scripts address the record word by word
// (`CCopy`, `CCopyReg`, `RegCalc`, motion targets), so it is one record in
// one order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

inline constexpr int kObjectCount = 1501;
inline constexpr int kMainContextObject = 1500;
inline constexpr int kObjectWordCount = 62;
inline constexpr int kLocalVariableCount = 64;
inline constexpr int kObjectScriptNameSize = 32;  // words 39 to 46

// Word numbers, in the order scripts see them.
enum ObjectWord : int {
  kTargetSurface = 0,
  kGroupMaskA = 1,
  kGroupMaskB = 2,
  kSourceSurface = 3,
  kDrawFlags = 4,
  kReservedWord5 = 5,
  kPosX = 6,
  kPosY = 7,
  kPosZ = 8,
  kDrawPriority = 9,
  kPositionScale = 10,  // float
  kSrcRectX = 11,
  kSrcRectY = 12,
  kSrcRectWidth = 13,
  kSrcRectHeight = 14,
  kOriginX = 15,
  kOriginY = 16,
  kScaleX = 17,  // float
  kScaleY = 18,  // float
  kScaleZ = 19,  // float
  kReservedWord20 = 20,
  kReservedWord21 = 21,
  kReservedWord22 = 22,
  kVisible = 23,
  kChanged = 24,
  kEffectKind = 25,
  kEffectSlotNumber = 26,
  kClipIndex = 27,
  kToneLevel = 28,
  kAlpha = 29,
  kBlendMode = 30,
  kToneColour = 31,
  kColourKey = 32,
  kWorkWords = 33,  // 33 to 36
  kReservedWord37 = 37,
  kReservedWord38 = 38,
  kScriptFileName = 39,  // 39 to 46: 32 bytes
  kScriptSlot = 47,
  kInstructionPosition = 48,  // byte offset into the slot's code
  kReservedWord49 = 49,
  kMessageTextCursor = 50,  // byte offset into the text of the MsgOut in progress
  kMessageWindowIndex = 51,
  kWaitCounter = 52,   // milliseconds
  kLoopPosition = 53,  // byte offset of the label of the Loop in progress
  kLoopCount = 54,
  kVisibilityStack = 55,  // 55 to 58: depth and three saved Visible values
  kReservedWord59 = 59,
  kLayerKind = 60,
  kLayerParent = 61,
};
inline constexpr int kWorkWordCount = 4;

struct ObjectRecord {
  std::array<int32_t, kObjectWordCount> words{};

  int32_t& operator[](int w) { return words[w]; }
  int32_t operator[](int w) const { return words[w]; }
  float Float(int w) const { return std::bit_cast<float>(words[w]); }
  void SetFloat(int w, float f) { words[w] = std::bit_cast<int32_t>(f); }

  // The script file name, bytes of words 39 to 46 up to their first zero.
  std::string ScriptName() const;
  // Cut to 31 bytes, the rest zero.
  void SetScriptName(std::string_view name);
};
static_assert(sizeof(ObjectRecord) == kObjectWordCount * 4);

// Frees any record at the index and makes a fresh one with the defaults;
// nullptr for an index outside 0 to 1500.
ObjectRecord* AllocObject(int index);
// Detaches the object's script thread and empties the entry.
void FreeObject(int index);
// The record at the index, nullptr when empty or out of range.
ObjectRecord* GetObject(int index);
// Changes whenever the entry gets a new record or is emptied (0 while empty
// or out of range): tells a record freed and made again at the same address
// from the one a pointer was taken to.
uint32_t ObjectRecordSerial(int index);

// Local variable block of an object (0 to 1500), nullptr out of range.
int32_t* LocalVariables(int index);

// Field-by-field little-endian form of a record (snapshots).
void EncodeObjectRecord(const ObjectRecord& record, uint8_t out[kObjectWordCount * 4]);
ObjectRecord DecodeObjectRecord(const uint8_t in[kObjectWordCount * 4]);

// Every entry empty and every local variable 0, for tests and shutdown.
void ResetObjectTable();

}  // namespace emaki
