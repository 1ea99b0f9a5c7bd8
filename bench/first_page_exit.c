/* Preloaded into an SDL program (LD_PRELOAD) so that it ends at once after
 * presenting the frame whose pixel X, Y is R, G, B in its window: the same
 * page check first_frame makes on the screen, made in the process, so that
 * a run under callgrind counts the instructions up to that page and no
 * further, whatever the machine's speed.
 *
 *   FIRST_PAGE_PIXEL=X,Y,R,G,B LD_PRELOAD=first_page_exit.so PROGRAM ...
 *
 * The window's surface is read (the windowed present; a renderer's present
 * is not watched). Used by player_figures.sh --instructions. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int want[5];
static int parsed; /* 0: not yet, 1: watching, -1: nothing to watch */

static int Watching(void) {
  if (parsed == 0) {
    const char* spec = getenv("FIRST_PAGE_PIXEL");
    parsed = spec && sscanf(spec, "%d,%d,%d,%d,%d", &want[0], &want[1], &want[2], &want[3], &want[4]) == 5 ? 1 : -1;
  }
  return parsed == 1;
}

/* Ends the process when the window's surface shows the pixel and the
 * present covered it. */
static void CheckShown(SDL_Window* window, const SDL_Rect* rects, int count) {
  if (!Watching()) return;
  int covered = rects == NULL;
  for (int i = 0; i < count && !covered; ++i) {
    covered = want[0] >= rects[i].x && want[0] < rects[i].x + rects[i].w && want[1] >= rects[i].y &&
              want[1] < rects[i].y + rects[i].h;
  }
  if (!covered) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || want[0] >= surface->w || want[1] >= surface->h || surface->format->BytesPerPixel != 4) return;
  const Uint32 pixel = *(const Uint32*)((const Uint8*)surface->pixels + want[1] * surface->pitch + want[0] * 4);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  if (r == want[2] && g == want[3] && b == want[4]) _exit(0);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (!real) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  const int result = real(window);
  if (result == 0) CheckShown(window, NULL, 0);
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (!real) real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  const int result = real(window, rects, count);
  if (result == 0 && count > 0) CheckShown(window, rects, count);
  return result;
}
