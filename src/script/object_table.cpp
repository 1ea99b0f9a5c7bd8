/*
 * Owns the records, serials and local variables behind the object table, and turns records into
 * bytes and back. AllocObject first empties the entry through FreeObject, then installs a default
 * record under a new serial. Local variables are stored apart from the records: freeing or
 * replacing a record here leaves them to DetachObjectThread and the callers, while
 * ResetObjectTable zeroes them.
 */
#include "script/object_table.h"

#include <cstring>
#include <memory>

#include "platform/text_encoding.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

struct ObjectTable {
  std::array<std::unique_ptr<ObjectRecord>, kObjectCount> entries;
  std::array<uint32_t, kObjectCount> serials{};
  uint32_t lastSerial = 0;
  std::array<std::array<int32_t, kLocalVariableCount>, kObjectCount> locals{};
};
ObjectTable g_objects;

void SetDefaults(ObjectRecord& r) {
  r[kTargetSurface] = 1001;
  r[kGroupMaskA] = -1;
  r[kGroupMaskB] = -1;
  r[kDrawFlags] = 0x10003;
  r.SetFloat(kPositionScale, 1.0f);
  r.SetFloat(kScaleX, 1.0f);
  r.SetFloat(kScaleY, 1.0f);
  r.SetFloat(kScaleZ, 1.0f);
  r[kToneLevel] = 255;
  r[kAlpha] = 255;
  r[kColourKey] = 0xFFFFFF;  // no colour key
}

}  // namespace

std::string ObjectRecord::ScriptName() const {
  // One byte more than the field, so the text ends in a zero even when all 32 name bytes are used.
  char bytes[kObjectScriptNameSize + 1] = {};
  std::memcpy(bytes, &words[kScriptFileName], kObjectScriptNameSize);
  return std::string(bytes);
}

void ObjectRecord::SetScriptName(std::string_view name) {
  char bytes[kObjectScriptNameSize] = {};
  // At most 31 bytes are taken, and the zeroed buffer clears what an earlier, longer name left.
  std::memcpy(bytes, name.data(), platform::Cp932CutLength(name, kObjectScriptNameSize - 1));
  std::memcpy(&words[kScriptFileName], bytes, kObjectScriptNameSize);
}

ObjectRecord* AllocObject(int index) {
  if (index < 0 || index >= kObjectCount) return nullptr;
  FreeObject(index);
  auto record = std::make_unique<ObjectRecord>();
  SetDefaults(*record);
  g_objects.entries[index] = std::move(record);
  // Serial 0 marks an empty entry, so the count steps from 0xFFFFFFFF to 1 when it wraps.
  if (++g_objects.lastSerial == 0) ++g_objects.lastSerial;
  g_objects.serials[index] = g_objects.lastSerial;
  return g_objects.entries[index].get();
}

void FreeObject(int index) {
  if (!GetObject(index)) return;
  DetachObjectThread(index);
  g_objects.entries[index].reset();
  g_objects.serials[index] = 0;
}

ObjectRecord* GetObject(int index) {
  if (index < 0 || index >= kObjectCount) return nullptr;
  return g_objects.entries[index].get();
}

uint32_t ObjectRecordSerial(int index) {
  if (index < 0 || index >= kObjectCount) return 0;
  return g_objects.serials[index];
}

int32_t* LocalVariables(int index) {
  if (index < 0 || index >= kObjectCount) return nullptr;
  return g_objects.locals[index].data();
}

void EncodeObjectRecord(const ObjectRecord& record, uint8_t out[kObjectWordCount * 4]) {
  // Byte b holds bits 8b to 8b + 7: the word 0x10003 is written as 03 00 01 00 on any machine.
  for (int w = 0; w < kObjectWordCount; ++w)
    for (int b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(record[w]) >> (8 * b));
}

ObjectRecord DecodeObjectRecord(const uint8_t in[kObjectWordCount * 4]) {
  ObjectRecord record;
  for (int w = 0; w < kObjectWordCount; ++w) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(in[w * 4 + b]) << (8 * b);
    record[w] = static_cast<int32_t>(v);
  }
  return record;
}

void ResetObjectTable() {
  for (auto& entry : g_objects.entries) entry.reset();
  // lastSerial is left running, so a record made after a reset does not repeat a recent serial.
  g_objects.serials.fill(0);
  for (auto& block : g_objects.locals) block.fill(0);
}

}  // namespace emaki
