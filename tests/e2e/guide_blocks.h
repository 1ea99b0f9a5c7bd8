// The game makers' guide (docs/scripting.md) as the tests read it: the
// fenced blocks under a heading, and a game made of the start-up of the
// guide's whole small game (its caption, fonts, background, box and text
// window) followed by a recipe exactly as printed.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_session.h"
#include "platform/text_encoding.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {

inline std::string Guide() {
  std::ifstream in(EMAKI_DOCS_DIR "/scripting.md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fenced blocks under `heading`, up to the next heading.
inline std::vector<std::string> Blocks(const std::string& heading) {
  const std::string guide = Guide();
  std::vector<std::string> blocks;
  size_t at = guide.find("\n" + heading + "\n");
  if (at == std::string::npos) return blocks;
  at += heading.size() + 2;
  const size_t end = guide.find("\n#", at);
  for (;;) {
    const size_t open = guide.find("\n```\n", at - 1);
    if (open == std::string::npos || open > end) break;
    const size_t close = guide.find("\n```", open + 4);
    if (close == std::string::npos) break;
    blocks.push_back(guide.substr(open + 5, close - open - 4));
    at = close + 4;
  }
  return blocks;
}

// The whole small game's lines up to the text window's defaults.
inline std::string WindowStartUp() {
  const std::vector<std::string> game = Blocks("## A whole small game");
  if (game.empty()) return {};
  const size_t defaults = game[0].find("{30 \\FontCol(");
  if (defaults == std::string::npos) return {};
  return game[0].substr(0, game[0].find('\n', defaults) + 1);
}

// The script of a game of the start-up, the recipe and `after`; @99 = 1
// once all ran. `labels` come after the end, reached only by jumps and
// threads.
inline std::string GuideGameScript(const std::string& recipe, const std::string& after = "",
                                   const std::string& labels = "") {
  return WindowStartUp() + recipe + after + "@99 = 1\n:guide_end\nWait 1\nJump \"guide_end\"\n" + labels;
}

// That game written into `dir` and started.
inline std::unique_ptr<GameSession> Play(TempGameDir& dir, const std::string& recipe, const std::string& after = "",
                                         const std::string& labels = "") {
  EXPECT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(GuideGameScript(recipe, after, labels))));
  auto game = std::make_unique<GameSession>(dir.path());
  EXPECT_EQ(game->Start(), 0);
  return game;
}

inline const MessageWindow* WindowOf(int textObject) {
  for (const MessageWindow& w : MessageWindowTable())
    if (w.textObject == textObject) return &w;
  return nullptr;
}

// Whether window `textObject` waits at a page end.
inline bool Waits(int textObject) {
  const MessageWindow* w = WindowOf(textObject);
  return w && w->waitStarted == 1;
}

}  // namespace emaki::test
