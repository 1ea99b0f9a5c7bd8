// The real program on a game whose movies do not play: each one is named
// once on its stderr with the statement that played it and the cause,
// loose and packed, however often the game plays it.
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "program_run.h"
#include "support/damaged_movies.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

using Bytes = std::vector<uint8_t>;

// 0x20: the end the script asks for with register 10.
constexpr int kEnded = 32;

// The first half of a good movie: the file ends inside a packet.
Bytes Cut(Bytes movie) {
  movie.resize(movie.size() / 2);
  return movie;
}

// A good movie whose coded pictures are overwritten past the first pack.
Bytes Damaged(Bytes movie) {
  for (size_t i = 2048; i + 1 < movie.size() && i < 6000; i += 7) movie[i] = static_cast<uint8_t>(0xA5 ^ i);
  return movie;
}

// The script, line by line, with the line each movie is played on.
struct Script {
  std::string text;
  int lines = 0;
  std::vector<int> played;

  void Add(const std::string& line) {
    text += line + "\n";
    ++lines;
  }
  // Plays `name` in slot 0 (shown; `flags` high half for the sources) and
  // waits for its end.
  void Play(const std::string& name, const std::string& flags) {
    Add("MovieS 0, 0, \"" + name + "\", 0, 0, 0, -1, -1, " + flags + ", 0");
    played.push_back(lines);
    const std::string wait = "w" + std::to_string(lines);
    Add(":" + wait);
    Add("Wait 1");
    Add("MovieS 128, 0, \"\", 60");
    Add("If @60 \"" + wait + "\"");
  }
};

TEST(RefusedMoviesProgram, EachMovieThatDoesNotPlayIsNamedOnceWithItsStatementAndCause) {
  const Bytes good = SmallMovie(160, 120);
  if (good.empty()) GTEST_SKIP() << "no ffmpeg to make the movie with";
  TempGameDir game;
  const std::string junk = "this is a text file saved as a movie, with nothing of MPEG in it at all";
  ASSERT_TRUE(game.Write("Movie/junk.mpg", junk));
  ASSERT_TRUE(game.Write("Movie/cut.mpg", Cut(good)));
  ASSERT_TRUE(game.Write("Movie/bad.mpg", Damaged(good)));
  PackWriter packed("Movie\\");
  packed.Add("pjunk.mpg", junk);
  packed.Add("pcut.mpg", Cut(good));
  packed.Add("pbad.mpg", Damaged(good));
  packed.Add("tcut.mpg", Cut(good));
  ASSERT_TRUE(packed.WriteTo(game.path() + "/KZ7V_Grp.fpk"));

  Script script;
  script.Add(":s");
  const std::vector<std::pair<std::string, std::string>> movies = {
      {"nosuch", "1"}, {"junk", "1"}, {"cut", "1"},  {"bad", "1"},
      {"pjunk", "1"},  {"pcut", "1"}, {"pbad", "1"}, {"tcut", "0x20001"},  // packed, played from a temporary copy
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, flags] : movies) script.Play(name, flags);
  }
  script.Add("Wait 2");
  script.Add("@10 = 1");
  script.Add("Wait 100");
  ASSERT_TRUE(game.Write("Script/_system.qbs", script.text));

  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const auto at = [&](size_t movie) {
    return "Script/_system.qbs:" + std::to_string(script.played[movie]) + ": MovieS: ";
  };
  const std::string unplayable = "not a movie this build can play (an MPEG-1 system stream)";
  const std::string cut = "cut short (it plays up to the cut)";
  const std::string damaged = "damaged (it plays what decodes)";
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   at(0) + "Movie/nosuch (.mpg, .mpe, .mpa, .mpeg, .avi, .wmv): not found in the "
                                           "game folder or its packs",
                                   at(1) + "Movie/junk.mpg: " + unplayable,
                                   at(2) + "Movie/cut.mpg: " + cut,
                                   at(3) + "Movie/bad.mpg: " + damaged,
                                   at(4) + "Movie/pjunk.mpg: " + unplayable,
                                   at(5) + "Movie/pcut.mpg: " + cut,
                                   at(6) + "Movie/pbad.mpg: " + damaged,
                                   at(7) + "Movie/tcut.mpg: " + cut,
                               }))
      << run.errors;
}

}  // namespace
}  // namespace emaki::test
