// Test helper for the end-to-end desktop tests: a stand-in desktop on the session bus. It is
// the org.freedesktop.Notifications server (announcing body markup, as most servers do), a dock
// listening for Unity launcher entry updates, and a file manager (org.freedesktop.FileManager1).
// Prints "ready" once it owns both names, then one JSON line per Notify, CloseNotification and
// ShowItems call and per launcher update.
// Reads commands from stdin: "activate ID" clicks notification ID (ActionInvoked "default",
// then NotificationClosed as a server does when a notification is clicked).
#include <gio/gio.h>

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace {

constexpr const char* server_path = "/org/freedesktop/Notifications";
constexpr const char* server_interface = "org.freedesktop.Notifications";
// GDBus checks incoming calls against this description before on_method_call runs. Undeclared
// methods and wrong argument types are refused there, so the handlers unpack their parameters
// without checking them. A change to a signature here has to be matched in the format strings
// below.
constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>)";

constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
constexpr const char* file_manager_introspection = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>)";
constexpr const char* owned_names[] = {"org.freedesktop.Notifications",
                                       "org.freedesktop.FileManager1"};

// NotificationClosed reasons.
constexpr guint32 closed_by_user = 2;
constexpr guint32 closed_by_call = 3;

struct desktop {
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  guint32 last_id = 0;
  std::size_t owned = 0;
  // Notifications on screen: id → the sender that owns it.
  std::map<guint32, std::string> shown;
};

std::string json_string(const char* text) {
  std::string quoted = "\"";
  for (const char* at = text; *at != '\0'; ++at) {
    // With a signed char, UTF-8 bytes would be negative and fall into the control character branch
    // below.
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      // An escape is six characters, which with the terminating zero fits in eight bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

void print_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Output to a pipe is buffered in blocks, so without the flush the reading test would wait for a
  // line that has not been sent.
  std::fflush(stdout);
}

// A null destination broadcasts the signal to whoever subscribed. The floating parameters are
// consumed by the call, so callers do not free them.
void emit(desktop& state, const char* signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(state.connection, nullptr, server_path, server_interface, signal,
                                parameters, nullptr);
}

// Records one notification, prints it and returns its id for the reply.
guint32 notify(desktop& state, const gchar* sender, GVariant* parameters) {
  const gchar *app_name = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  guint32 replaces = 0;
  GVariantIter* actions = nullptr;
  GVariant* hints = nullptr;
  gint32 timeout = 0;
  // The "&s" strings point into parameters and must not be freed. The actions iterator and the
  // hints are owned here and are released at the end.
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body,
                &actions, &hints, &timeout);
  // An id is reused only while it is on screen: replacing 5 returns 5 if it is shown, and a new id
  // otherwise. The increment comes first, so ids start at 1 and 0 stays free to mean that nothing
  // is replaced.
  const guint32 id = replaces != 0 && state.shown.contains(replaces) ? replaces : ++state.last_id;
  state.shown[id] = sender;
  std::string action_list = "[";
  const gchar* action = nullptr;
  while (g_variant_iter_next(actions, "&s", &action)) {
    // The list starts as "[", so a size above 1 means an action is already in it and a comma is
    // due.
    if (action_list.size() > 1) action_list += ",";
    action_list += json_string(action);
  }
  action_list += "]";
  const gchar* entry = "";
  // A missing hint leaves entry as the empty string. A found one is borrowed from hints, so hints
  // must stay alive until the line is printed.
  g_variant_lookup(hints, "desktop-entry", "&s", &entry);
  print_line(R"({"call":"Notify","id":)" + std::to_string(id) + R"(,"replaces":)" +
             std::to_string(replaces) + R"(,"summary":)" + json_string(summary) + R"(,"body":)" +
             json_string(body) + R"(,"actions":)" + action_list + R"(,"desktopEntry":)" +
             json_string(entry) + "}");
  g_variant_iter_free(actions);
  g_variant_unref(hints);
  return id;
}

void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                    gpointer data) {
  auto& state = *static_cast<desktop*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const guint32 id = notify(state, sender, parameters);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    // "known" tells whether the id was still on screen. The erase happens while the line is being
    // built, so closing the same id twice prints true and then false.
    print_line(R"({"call":"CloseNotification","id":)" + std::to_string(id) + R"(,"known":)" +
               (state.shown.erase(id) > 0 ? "true" : "false") + "}");
    // The caller gets its empty reply first and the signal after it. The signal goes out for an
    // unknown id too.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    emit(state, "NotificationClosed", g_variant_new("(uu)", id, closed_by_call));
  } else if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"body", "body-markup", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else {
    // Only GetServerInformation gets this far, since it is the one declared method not handled
    // above.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "velmora-test", "velmora", "1", "1.2"));
  }
}

void on_file_manager_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  GVariantIter* uris = nullptr;
  const gchar* startup_id = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  std::string uri_list = "[";
  const gchar* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) {
    if (uri_list.size() > 1) uri_list += ",";
    uri_list += json_string(uri);
  }
  g_variant_iter_free(uris);
  print_line(R"({"call":"ShowItems","uris":)" + uri_list + "]}");
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void register_object(GDBusConnection* connection, const char* path, const char* xml,
                     const GDBusInterfaceVTable& vtable, gpointer data) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_dbus_connection_register_object(connection, path, node->interfaces[0], &vtable, data, nullptr,
                                    nullptr);
  g_dbus_node_info_unref(node);
}

void on_launcher_update(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer) {
  const gchar* uri = nullptr;
  GVariant* properties = nullptr;
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  // Stays -1 when the update has no count or one of another type, so the printed line tells a
  // missing count from a real 0.
  gint64 count = -1;
  gboolean visible = FALSE;
  g_variant_lookup(properties, "count", "x", &count);
  g_variant_lookup(properties, "count-visible", "b", &visible);
  print_line(R"({"call":"LauncherEntry.Update","uri":)" + json_string(uri) + R"(,"count":)" +
             std::to_string(count) + R"(,"countVisible":)" + (visible ? "true" : "false") + "}");
  g_variant_unref(properties);
}

gboolean on_command(GIOChannel* input, GIOCondition, gpointer data) {
  auto& state = *static_cast<desktop*>(data);
  gchar* line = nullptr;
  // End of input or a read error ends the main loop, so the helper stops when its stdin is closed.
  // Returning G_SOURCE_REMOVE also drops the watch.
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(state.loop);
    return G_SOURCE_REMOVE;
  }
  guint32 id = 0;
  // The erase is part of the condition: an id that is not on screen, or one clicked before, is
  // answered as an unknown command and emits nothing.
  if (std::sscanf(line, "activate %u", &id) == 1 && state.shown.erase(id) > 0) {
    emit(state, "ActionInvoked", g_variant_new("(us)", id, "default"));
    emit(state, "NotificationClosed", g_variant_new("(uu)", id, closed_by_user));
    print_line(R"({"call":"activated","id":)" + std::to_string(id) + "}");
  } else {
    print_line(R"({"call":"unknown command"})");
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
  auto& state = *static_cast<desktop*>(data);
  if (state.connection != nullptr) return;  // once, for the first name
  state.connection = connection;
  static const GDBusInterfaceVTable server_vtable{on_method_call, nullptr, nullptr, {}};
  register_object(connection, server_path, introspection, server_vtable, data);
  static const GDBusInterfaceVTable file_manager_vtable{on_file_manager_call, nullptr, nullptr, {}};
  register_object(connection, file_manager_path, file_manager_introspection, file_manager_vtable,
                  data);
  g_dbus_connection_signal_subscribe(connection, nullptr, "com.canonical.Unity.LauncherEntry",
                                     "Update", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_launcher_update, nullptr, nullptr);
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  if (++static_cast<desktop*>(data)->owned == std::size(owned_names)) print_line("ready");
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer data) {
  std::fprintf(stderr, "cannot own %s\n", name);
  g_main_loop_quit(static_cast<desktop*>(data)->loop);
}

}  // namespace

int main() {
  desktop state;
  state.loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_command, &state);
  for (const char* name : owned_names) {
    g_bus_own_name(G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_bus,
                   on_name_acquired, on_name_lost, &state, nullptr);
  }
  g_main_loop_run(state.loop);
  g_io_channel_unref(input);
  g_main_loop_unref(state.loop);
  return 0;
}
