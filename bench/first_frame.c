/* Starts a program on the X display and reports, on stdout, its process id
 * and the milliseconds from the start to the first frame it put on the
 * screen: the first drawing of at least 100 x 100 pixels the X server's
 * damage extension reports anywhere under the root window (a window that is
 * only mapped draws nothing, so this is the first real picture).
 *
 *   first_frame PROGRAM [ARGS...]    prints "PID MS" (MS -1: none in 10 s)
 *
 * Used by player_figures.sh; the program keeps running afterwards. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_frame PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  int eventBase = 0;
  int errorBase = 0;
  if (!display || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
    fprintf(stderr, "first_frame: no X display with the damage extension\n");
    return 2;
  }
  const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
  /* The creation reports the whole screen once: not the program's. */
  XDamageSubtract(display, damage, None, None);
  XSync(display, False);
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ConnectionNumber(display));
    dup2(2, 1); /* the report owns stdout */
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double shownMs = -1;
  const int fd = ConnectionNumber(display);
  while (shownMs < 0 && NowMs() - start < 10000) {
    while (XPending(display) && shownMs < 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != eventBase + XDamageNotify) continue;
      const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
      if (getenv("FIRST_FRAME_TRACE")) {
        fprintf(stderr, "%.1f ms: %dx%d at %d,%d\n", NowMs() - start, damage->area.width, damage->area.height,
                damage->area.x, damage->area.y);
      }
      if (damage->area.width >= 100 && damage->area.height >= 100) shownMs = NowMs() - start;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    struct timeval wait = {0, 1000};
    select(fd + 1, &fds, NULL, NULL, &wait);
  }
  printf("%d %.1f\n", (int)pid, shownMs);
  return 0;
}
