// popup_game: writes the small game of two popup menus that the popup
// screenshot check plays (its script and pictures).
//
//   popup_game OUTDIR
#include <cstdio>

#include "../tool_arguments.h"
#include "support/popup_game.h"

namespace {

constexpr char kUsage[] =
    "usage: popup_game OUTDIR\n"
    "  writes the small game of two popup menus that the popup screen check plays (its\n"
    "  script and pictures) into OUTDIR, made when missing\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  if (!emaki::test::popup_game::Write(argv[1])) {
    std::fprintf(stderr, "popup_game: cannot write the game into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
