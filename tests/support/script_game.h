// A game of several scripts for the real program, written as loose sources
// or compiled and packed as a game ships them, and what its runs say that
// a test of script names leaves aside. Header-only: only the programs that
// link the script compiler include it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki::test {

// Each script's file under Script/ ('/'-separated, without ".qbs") and its source.
using GameScripts = std::vector<std::pair<std::string, std::string>>;

inline bool WriteLooseScripts(const TempGameDir& game, const GameScripts& scripts) {
  for (const auto& [file, source] : scripts)
    if (!game.Write("Script/" + file + ".qbs", source)) return false;
  return true;
}

// Packs name entries by their base name (12 characters at most): a script
// in sub/ goes into a pack of its own whose prefix is that folder. False
// when a script does not compile or a pack cannot be written.
inline bool WritePackedScripts(const TempGameDir& game, const GameScripts& scripts) {
  PackWriter top("ScrBin\\");
  PackWriter folder("ScrBin\\sub\\");
  bool anyInFolder = false;
  for (const auto& [file, source] : scripts) {
    const CompileResult compiled = CompileScript(source);
    if (!compiled.ok()) return false;
    std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
    if (file.rfind("sub/", 0) == 0) {
      folder.Add(file.substr(4) + ".qbx", std::move(bytes));
      anyInFolder = true;
    } else {
      top.Add(file + ".qbx", std::move(bytes));
    }
  }
  if (anyInFolder && !game.Write("KZ7V_AD1.fpk", folder.Build())) return false;
  return game.Write("KZ7V_Sys.fpk", top.Build());
}

// A loose file whose name no pack entry can hold is told on stderr, for
// the game's shipping; everything else a run says is kept.
inline std::string WithoutPackNameNotes(const std::string& errors) {
  std::string kept;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    end = end == std::string::npos ? errors.size() : end + 1;
    const std::string line = errors.substr(start, end - start);
    if (line.find(": a pack entry's name is at most 12 characters, this one has ") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

}  // namespace emaki::test
