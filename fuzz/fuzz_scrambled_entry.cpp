// A scrambled pack entry: the bytes unscrambled directly, and read through
// the file layer from a pack that stores them with the scrambled flag (so
// the trailer's length is checked against what the pack holds).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/file_access.h"
#include "files/pack_archive.h"
#include "files/scrambler.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace {

emaki::test::TempGameDir& GameDir() {
  static emaki::test::TempGameDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> direct = bytes;
  const bool plain = emaki::UnscrambleBuffer(direct);
  if (plain && direct.size() > bytes.size()) std::abort();

  // The pack entry is the input as stored: the writer scrambles what it is
  // given, so the stored form is written by hand after the writer's header.
  emaki::test::TempGameDir& dir = GameDir();
  emaki::SetProgramDirectory(dir.path());
  std::vector<uint8_t> pack = emaki::test::PackWriter("Dat\\").Add("E.DAT", bytes, false).Build();
  // Flag word of the one entry: right after the 20-byte fixed header and
  // the zero-terminated prefix.
  const size_t entryAt = emaki::test::GetLe32(pack, 8);
  emaki::test::PutLe32(pack, entryAt, 1);
  if (!emaki::test::WriteHostFile(dir / "F.fpk", pack)) return 0;
  emaki::UnmountAllPacks();
  if (emaki::MountPack("F.fpk", false, 0) != 1) std::abort();
  std::optional<emaki::FileBuffer> read = emaki::ReadGameFile("Dat\\E.DAT", true, false, false);
  if (read.has_value() != plain || (read && *read != direct)) std::abort();
  emaki::UnmountAllPacks();
  return 0;
}
