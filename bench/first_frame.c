/* Starts a program on the X display and reports, on stdout, its process id
 * and the milliseconds from the start to the first frame it put on the
 * screen: the first drawing of at least 100 x 100 pixels the X server's
 * damage extension reports anywhere under the root window (a window that is
 * only mapped draws nothing, so this is the first real picture). With -p,
 * also the milliseconds to the first drawing after which the screen's pixel
 * X, Y is R, G, B: the page's own picture, not the window's black clear.
 *
 *   first_frame [-p X,Y,R,G,B] PROGRAM [ARGS...]
 *       prints "PID MS" or, with -p, "PID MS PICTURE_MS" (-1: none in 10 s)
 *
 * Used by player_figures.sh; the program keeps running afterwards. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Whether the screen's pixel at X, Y is R, G, B now. */
static int Shows(Display* display, const int want[5]) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), want[0], want[1], 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (int)((pixel >> 16) & 0xff) == want[2] && (int)((pixel >> 8) & 0xff) == want[3] &&
         (int)(pixel & 0xff) == want[4];
}

int main(int argc, char** argv) {
  int want[5] = {0};
  int watchPicture = 0;
  if (argc >= 3 && strcmp(argv[1], "-p") == 0) {
    if (sscanf(argv[2], "%d,%d,%d,%d,%d", &want[0], &want[1], &want[2], &want[3], &want[4]) != 5) {
      fprintf(stderr, "first_frame: -p wants X,Y,R,G,B\n");
      return 2;
    }
    watchPicture = 1;
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: first_frame [-p X,Y,R,G,B] PROGRAM [ARGS...]\n");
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
  double pictureMs = watchPicture ? -1 : 0;
  const int fd = ConnectionNumber(display);
  while ((shownMs < 0 || pictureMs < 0) && NowMs() - start < 10000) {
    while (XPending(display) && (shownMs < 0 || pictureMs < 0)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != eventBase + XDamageNotify) continue;
      const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
      const double now = NowMs() - start;
      if (getenv("FIRST_FRAME_TRACE")) {
        fprintf(stderr, "%.1f ms: %dx%d at %d,%d\n", now, damage->area.width, damage->area.height, damage->area.x,
                damage->area.y);
      }
      if (shownMs < 0 && damage->area.width >= 100 && damage->area.height >= 100) shownMs = now;
      /* The drawing is in the server once its damage is reported. */
      if (shownMs >= 0 && pictureMs < 0 && Shows(display, want)) pictureMs = now;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    struct timeval wait = {0, 1000};
    select(fd + 1, &fds, NULL, NULL, &wait);
  }
  if (watchPicture) {
    printf("%d %.1f %.1f\n", (int)pid, shownMs, pictureMs);
  } else {
    printf("%d %.1f\n", (int)pid, shownMs);
  }
  return 0;
}
