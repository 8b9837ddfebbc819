#pragma once

#include <cstdint>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace velmora::shell::gtk {

// The Unity launcher entry (com.canonical.Unity.LauncherEntry), the de facto way for a Linux
// application to put a count on its dock icon: an object on the session bus that emits
// `Update(app_uri, properties)` whenever the count changes and answers `Query()` with the
// same pair, so that a dock started later learns the current count. Docks (Dash to Dock,
// Plank, KDE's task manager) match the application by its desktop entry URI.
// Thread: main (the thread whose default main context runs the bus's calls).
class launcher_entry {
 public:
  // Exports the entry at `object_path` on `bus` (held for the entry's life), for the
  // desktop entry `<application_id>.desktop`. An export the bus refuses leaves the entry
  // emitting its updates without answering queries (logged).
  launcher_entry(GDBusConnection* bus, const std::string& object_path,
                 const std::string& application_id);
  ~launcher_entry();
  launcher_entry(const launcher_entry&) = delete;
  launcher_entry& operator=(const launcher_entry&) = delete;

  // Shows `count` on the icon (none at 0) and tells the docks.
  void set_count(std::uint64_t count);

 private:
  friend struct launcher_entry_callbacks;

  GDBusConnection* bus_;
  std::string object_path_;
  std::string app_uri_;
  unsigned registration_ = 0;
  std::uint64_t count_ = 0;
};

}  // namespace velmora::shell::gtk
