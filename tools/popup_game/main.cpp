// popup_game: writes the small game of two popup menus that the popup
// screenshot check plays (its script and pictures).
//
//   popup_game OUTDIR
#include <cstdio>

#include "support/popup_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: popup_game OUTDIR\n");
    return 2;
  }
  if (!emaki::test::popup_game::Write(argv[1])) {
    std::fprintf(stderr, "popup_game: cannot write the game into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
