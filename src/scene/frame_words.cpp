/*
 * Holds the composition's four words in one function-local static, made on first use; a redraw
 * requested for the next frame sets two words, so the end-of-frame step can clear one and still
 * carry the request over once.
 */
#include "scene/frame_words.h"

namespace emaki {
namespace {

struct FrameWords {
  int fullRedraw = 0;
  int keepRedraw = 0;
  int overlayOff = 0;
  int presented = 0;
};

FrameWords& Words() {
  static FrameWords words;
  return words;
}

}  // namespace

int& FullRedrawRequest() { return Words().fullRedraw; }
int& OverlayOffFlag() { return Words().overlayOff; }
int& FramePresentedFlag() { return Words().presented; }

void RequestNextFrameRedraw() {
  Words().fullRedraw = 1;
  Words().keepRedraw = 1;
}

void EndFrameRedrawRequest() {
  Words().fullRedraw = Words().keepRedraw;
  Words().keepRedraw = 0;
}

void ResetFrameWords() { Words() = FrameWords{}; }

}  // namespace emaki
