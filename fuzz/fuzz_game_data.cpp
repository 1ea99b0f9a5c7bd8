// Data files read by name through the file layer from a game folder: the
// first byte picks a palette file or a page-info file (ScrBin\PageInfo,
// padded or cut to its size so that the table is taken from it), and the
// rest is the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/palette_slots.h"
#include "files/file_access.h"
#include "script/instruction.h"
#include "services/page_table.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace {

emaki::test::TempGameDir& GameDir() {
  static emaki::test::TempGameDir dir;
  return dir;
}

void Palette(const std::vector<uint8_t>& file) {
  emaki::test::TempGameDir& dir = GameDir();
  if (!emaki::test::WriteHostFile(dir / "Graph/pal.pal", file)) return;
  int32_t count = -1;
  if (emaki::LoadPaletteSlot(3, "pal.pal", &count)) {
    if (static_cast<size_t>(count) != file.size() / 4 || emaki::PaletteColourCount(3) != count) std::abort();
    uint32_t colour = 0;
    if (count > 0 && !emaki::GetPaletteColour(3, count - 1, &colour)) std::abort();
  }
}

void PageInfo(std::vector<uint8_t> file) {
  file.resize(emaki::kPageInfoFileSize);
  emaki::test::TempGameDir& dir = GameDir();
  if (!emaki::test::WriteHostFile(dir / "ScrBin/PageInfo", file)) return;
  emaki::ResetPageTable();
  emaki::BuildPageTable();
  // Offsets from the file are checked against the code they point into.
  const std::vector<emaki::Instruction> code(64);
  for (int32_t page = -1; page <= emaki::kPageCount; page += 997) {
    int32_t flags = 0;
    emaki::PageCodePointer(code, page, &flags);
    emaki::PageFileId(page);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  emaki::SetProgramDirectory(GameDir().path());
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1) {
    PageInfo(std::move(file));
  } else {
    Palette(file);
  }
  return 0;
}
