// Watches the X screen for the first frame that shows a page's content, for the start-up
// benchmark (bench/startup/run.mjs): it reads the screen's pixels each time something is drawn
// (the DAMAGE extension tells when) and reports the first frame in which a large violet area
// appears. The violet is the Home hero's gradient, which the interface's first frame shows; the
// bare engine window's trivial page shows a block of the same colour. Reading pixels, not a page
// script, is what the user sees: a frame counts once it is on the screen.
//
//   frame_watch [--save FILE.ppm] [--timeout SECONDS]
//
// It prints "ready" once it watches (start the program after that), then "shown <CLOCK_MONOTONIC
// ms>" for the first grab that held the violet area, and exits. --save writes that grab as a
// binary PPM. Exit status 2: the violet area was on the screen before the program started; 3: no
// such frame within the timeout.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

namespace {

constexpr int sample_step = 4;         // every 4th pixel across and down
constexpr long shown_at_samples = 800; // about 110 × 110 px of violet, a tenth of the hero

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

struct Rgb {
  int r, g, b;
};

Rgb pixel_at(const XImage &image, int x, int y) {
  const unsigned long value = XGetPixel(const_cast<XImage *>(&image), x, y);
  return {static_cast<int>((value & image.red_mask) >> shift_of(image.red_mask)),
          static_cast<int>((value & image.green_mask) >> shift_of(image.green_mask)),
          static_cast<int>((value & image.blue_mask) >> shift_of(image.blue_mask))};
}

// The hero runs from #4c1d95 through #7c3aed; its palest end (#a78bfa) and the white text on it
// do not count, nor does any theme's background, text or tint.
bool violet(Rgb c) { return c.b > 120 && c.b - c.g > 80 && c.r - c.g > 30 && c.r < c.b; }

long violet_samples(const XImage &image) {
  long count = 0;
  for (int y = 0; y < image.height; y += sample_step) {
    for (int x = 0; x < image.width; x += sample_step) {
      count += violet(pixel_at(image, x, y)) ? 1 : 0;
    }
  }
  return count;
}

bool save_ppm(const XImage &image, const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  (void)std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = pixel_at(image, x, y);
      const unsigned char bytes[3] = {static_cast<unsigned char>(c.r),
                                      static_cast<unsigned char>(c.g),
                                      static_cast<unsigned char>(c.b)};
      (void)std::fwrite(bytes, 1, 3, file);
    }
  }
  return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
  std::string save_path;
  double timeout_s = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--save") == 0) {
      save_path = argv[i + 1];
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      timeout_s = std::atof(argv[i + 1]);
    }
  }

  // A busy X server can refuse a connection now and then: try for a few seconds.
  Display *display = nullptr;
  for (int attempt = 0; display == nullptr && attempt < 100; ++attempt) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      timespec pause{0, 20'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  if (display == nullptr) {
    (void)std::fprintf(stderr, "frame_watch: no X display\n");
    return 1;
  }
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XShmQueryExtension(display)) {
    (void)std::fprintf(stderr, "frame_watch: the X server lacks DAMAGE or MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);

  XShmSegmentInfo segment{};
  XImage *image = XShmCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
      ZPixmap, nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
             IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr); // freed once both sides detach

  // Every drawing anywhere on the screen damages the root window (its inferiors included).
  const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  XShmGetImage(display, root, image, 0, 0, AllPlanes);
  if (violet_samples(*image) >= shown_at_samples) {
    (void)std::fprintf(stderr, "frame_watch: the violet area is already on the screen\n");
    return 2;
  }
  std::printf("ready\n");
  (void)std::fflush(stdout);

  const double deadline = monotonic_ms() + timeout_s * 1e3;
  const int fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display) == 0) {
      const double left = deadline - monotonic_ms();
      if (left <= 0) {
        (void)std::fprintf(stderr, "frame_watch: no frame with the violet area in %.0f s\n",
                           timeout_s);
        return 3;
      }
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(fd, &readable);
      timeval wait{static_cast<time_t>(left / 1e3),
                   static_cast<suseconds_t>(static_cast<long>(left * 1e3) % 1000000)};
      select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    bool damaged = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      damaged = damaged || event.type == damage_event + XDamageNotify;
    }
    if (!damaged) {
      continue;
    }
    // The frame is on the screen by the time its drawing is noticed, give or take the grab.
    XDamageSubtract(display, damage, None, None);
    const double at = monotonic_ms();
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    if (violet_samples(*image) >= shown_at_samples) {
      std::printf("shown %.3f\n", at);
      (void)std::fflush(stdout);
      if (!save_path.empty() && !save_ppm(*image, save_path)) {
        (void)std::fprintf(stderr, "frame_watch: cannot write %s\n", save_path.c_str());
        return 1;
      }
      return 0;
    }
  }
}
