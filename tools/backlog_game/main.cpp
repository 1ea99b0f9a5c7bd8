// backlog_game: writes the small game the backlog screenshot check plays
// (a choice, three pages, a window button and the backlog screen).
//
//   backlog_game OUTDIR
#include <cstdio>

#include "../tool_arguments.h"
#include "support/backlog_game.h"

namespace {

constexpr char kUsage[] =
    "usage: backlog_game OUTDIR\n"
    "  writes the small game of the backlog screen check (a choice, three pages, a window\n"
    "  button and the backlog screen) into OUTDIR, made when missing\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  if (!emaki::test::WriteBacklogGame(argv[1])) {
    std::fprintf(stderr, "backlog_game: cannot write the game into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
