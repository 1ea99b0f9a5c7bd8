/* What any SDL program on this machine pays for what a game's page asks:
 * the video, audio and joystick subsystems opened as the player opens them,
 * an 800 x 600 window, one frame presented (a page's colour), a tone
 * looping on the sound device, then a wait for a click. player_figures.sh
 * measures it beside the player: its figures are this machine's floor.
 *
 * With -w MS it also wakes every MS milliseconds and does nothing more, as
 * a loop paced by a frame clock does: the floor of a player that wakes at
 * that rate.
 *
 *   floor [-w MS]   (ends at a click in the window, or when the window closes) */
#include <SDL.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

/* The colour the tiny games' pages show at their pixel (100, 100). */
enum { kRed = 40, kGreen = 60, kBlue = 126 };

static double phase;

static void Tone(void* unused, Uint8* stream, int bytes) {
  (void)unused;
  Sint16* out = (Sint16*)stream;
  const int frames = bytes / 4;
  for (int i = 0; i < frames; ++i) {
    const Sint16 v = (Sint16)(6000 * sin(phase));
    out[2 * i] = v;
    out[2 * i + 1] = v;
    phase += 2 * M_PI * 220 / 44100;
    if (phase > 2 * M_PI) phase -= 2 * M_PI;
  }
}

int main(int argc, char** argv) {
  int wakeMs = -1;
  if (argc == 3 && strcmp(argv[1], "-w") == 0) wakeMs = atoi(argv[2]);
  /* The window's surface as the X server's own image, as the player asks. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) {
    SDL_Log("floor: %s", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
  if (!surface) {
    SDL_Log("floor: %s", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, kRed, kGreen, kBlue));
  SDL_UpdateWindowSurface(window);

  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want = {0};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Tone;
    device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
    if (device) SDL_PauseAudioDevice(device, 0);
  }

  SDL_Event event;
  for (;;) {
    const int got = wakeMs > 0 ? SDL_WaitEventTimeout(&event, wakeMs) : SDL_WaitEvent(&event);
    if (!got) {
      if (wakeMs > 0) continue; /* woken by the clock */
      break;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT) break;
    /* Shown again after being covered: the frame drawn again. */
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window);
  }
  if (device) SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
