// Starts a program under the current X display and reports, as one JSON line, the time from
// the start to the first frame of its mapped top-level window that is not one flat colour,
// then its private memory (USS) and proportional memory (PSS) summed over its process tree
// after a given rest. The same method for every program, so that their figures compare.
//   velmora_first_frame <rest-ms> <program> [args...]
// With BREAKDOWN_FILE set, it also writes there the private memory of every mapping of every
// process in the tree, one "<process>\t<mapping>\t<KiB>" line each: the process by its name
// ("main" for the program itself), the mapping by its file ("[executable]" for the program's
// own, "[anon]" for memory of no file).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
  void operator()(XImage* image) const noexcept { XDestroyImage(image); }
};
using ImageHandle = std::unique_ptr<XImage, ImageDestroyer>;

// A window smaller than this is a helper (input-only, tooltips), not the program's window.
constexpr int min_window_side = 100;
constexpr auto poll_interval = std::chrono::milliseconds(4);
constexpr auto give_up_after = std::chrono::seconds(60);

bool child_has_exited(pid_t child) {
  int status = 0;
  return waitpid(child, &status, WNOHANG) == child;
}

bool is_program_window(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  return attributes.map_state == IsViewable && attributes.override_redirect == False &&
         attributes.width >= min_window_side && attributes.height >= min_window_side;
}

std::optional<Window> wait_for_mapped_window(Display* display, pid_t child,
                                             Clock::time_point deadline) {
  const int fd = ConnectionNumber(display);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (event.type == MapNotify && is_program_window(display, event.xmap.window)) {
        return event.xmap.window;
      }
    }
    if (child_has_exited(child)) return std::nullopt;
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, static_cast<int>(poll_interval.count()));
  }
  return std::nullopt;
}

bool is_flat(XImage* image) {
  const unsigned long first = XGetPixel(image, 0, 0);
  if (image->bits_per_pixel == 32) {
    // The common case under Xvfb: compare whole pixels, row by row.
    std::uint32_t reference = 0;
    std::memcpy(&reference, image->data, sizeof reference);
    for (int y = 0; y < image->height; ++y) {
      const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
      for (int x = 0; x < image->width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
        if ((pixel & 0x00ffffffU) != (reference & 0x00ffffffU)) return false;
      }
    }
    return true;
  }
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      if (XGetPixel(image, x, y) != first) return false;
    }
  }
  return true;
}

bool has_content(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const ImageHandle image(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
  return image && !is_flat(image.get());
}

// The window is read again only when the server reports it drawn to, so that reading it
// does not take the X server's time from the program being measured.
bool wait_for_content(Display* display, Window window, pid_t child, Clock::time_point deadline) {
  int damage_event = 0;
  int damage_error = 0;
  int major = 1;
  int minor = 1;
  if (XDamageQueryExtension(display, &damage_event, &damage_error) == 0 ||
      XDamageQueryVersion(display, &major, &minor) == 0) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return false;
  }
  const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  bool found = has_content(display, window);
  const int fd = ConnectionNumber(display);
  while (!found && Clock::now() < deadline && !child_has_exited(child)) {
    bool is_damaged = false;
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify) is_damaged = true;
    }
    if (is_damaged) {
      XDamageSubtract(display, damage, None, None);
      found = has_content(display, window);
      continue;
    }
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, static_cast<int>(poll_interval.count()));
  }
  XDamageDestroy(display, damage);
  XSync(display, False);
  return found;
}

std::vector<pid_t> process_tree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parent_of;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parent_of.emplace_back(static_cast<pid_t>(std::stoi(name)), parent);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t next = 0; next < tree.size(); ++next) {
    for (const auto& [pid, parent] : parent_of) {
      if (parent == tree[next]) tree.push_back(pid);
    }
  }
  return tree;
}

struct Memory {
  long uss_kib = 0;
  long pss_kib = 0;
};

Memory memory_of_tree(pid_t root) {
  Memory total;
  for (const pid_t pid : process_tree(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    // Lines look like "Pss:   1234 kB", after one line naming the range.
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      std::string field;
      long value = 0;
      if (!(fields >> field >> value)) continue;
      if (field == "Pss:") total.pss_kib += value;
      if (field == "Private_Clean:" || field == "Private_Dirty:") total.uss_kib += value;
    }
  }
  return total;
}

// One process's private memory by mapping, from /proc/<pid>/smaps: a line naming an address
// range (and a file, if any) opens each mapping, "Private_Clean:" and "Private_Dirty:" lines
// follow it.
std::map<std::string, long> private_by_mapping(pid_t pid, const std::string& executable) {
  std::map<std::string, long> found;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  std::string mapping;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
      std::string permissions, offset, device, inode;
      fields >> permissions >> offset >> device >> inode;
      mapping.clear();
      std::getline(fields >> std::ws, mapping);
      if (mapping.empty()) mapping = "[anon]";
      if (mapping == executable) mapping = "[executable]";
      continue;
    }
    long value = 0;
    if ((first == "Private_Clean:" || first == "Private_Dirty:") && fields >> value) {
      found[mapping] += value;
    }
  }
  return found;
}

void write_breakdown(pid_t root, const std::string& file) {
  std::ofstream out(file);
  std::error_code error;
  const std::string executable =
      std::filesystem::read_symlink("/proc/" + std::to_string(root) + "/exe", error).string();
  for (const pid_t pid : process_tree(root)) {
    std::string name = "main";
    if (pid != root) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::getline(comm, name);
    }
    for (const auto& [mapping, kib] : private_by_mapping(pid, executable)) {
      out << name << '\t' << mapping << '\t' << kib << '\n';
    }
  }
}

void stop(pid_t child) {
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <rest-ms> <program> [args...]\n", argv[0]);
    return 2;
  }
  const auto rest = std::chrono::milliseconds(std::stol(argv[1]));
  const DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
  XSync(display.get(), False);

  const auto started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // Its own process group, so that stopping it reaches everything it started.
    setpgid(0, 0);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  if (child < 0) return 1;
  setpgid(child, child);

  const auto deadline = started + give_up_after;
  const auto window = wait_for_mapped_window(display.get(), child, deadline);
  if (!window || !wait_for_content(display.get(), *window, child, deadline)) {
    std::fprintf(stderr, "%s showed no window with content\n", argv[2]);
    stop(child);
    return 1;
  }
  const auto painted = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  std::this_thread::sleep_for(rest);
  const Memory memory = memory_of_tree(child);
  if (const char* breakdown_file = std::getenv("BREAKDOWN_FILE")) {
    write_breakdown(child, breakdown_file);
  }
  stop(child);
  std::printf("{\"firstFrameMs\": %.1f, \"ussKiB\": %ld, \"pssKiB\": %ld}\n", painted,
              memory.uss_kib, memory.pss_kib);
  return 0;
}
