// backlog_game: writes the small game the backlog screenshot check plays
// (a choice, three pages, a window button and the backlog screen).
//
//   backlog_game OUTDIR
#include <cstdio>

#include "support/backlog_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: backlog_game OUTDIR\n");
    return 2;
  }
  if (!emaki::test::WriteBacklogGame(argv[1])) {
    std::fprintf(stderr, "backlog_game: cannot write the game into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
