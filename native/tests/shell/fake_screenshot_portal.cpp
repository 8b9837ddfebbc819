// Test helper for the end-to-end screenshot test: a stand-in for the XDG desktop portal's
// Screenshot interface on the session bus. Each Screenshot call is answered through its Request
// object, as the real portal does: with the URI of the file named on the command line, or as
// cancelled by the user with --cancel. Prints "ready" once it owns the portal's name and one
// line per call with the options it received.
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// Filled in by main before the loop starts; on_method_call only reads it.
struct portal_answer {
  std::string uri;  // empty: the user cancelled
  GMainLoop* loop = nullptr;
};

// Builds the Request path from the caller's unique bus name without its colon, dots turned into
// underscores, and its token: ":1.42" with token "t" gives a path ending in request/1_42/t. A
// caller can work out the same path beforehand and subscribe to it before it calls, so it does not
// miss the Response.
std::string request_path(const char* sender, const char* token) {
  std::string name = sender + 1;
  std::ranges::replace(name, '.', '_');
  return std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
}

void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                    const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                    gpointer data) {
  const auto* answer = static_cast<const portal_answer*>(data);
  const gchar* parent = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
  // Used when the caller sends no handle_token; the lookup leaves the variable alone if the key is
  // missing.
  const gchar* token = "fallback";
  g_variant_lookup(options, "handle_token", "&s", &token);
  gboolean interactive = FALSE;
  g_variant_lookup(options, "interactive", "b", &interactive);
  std::printf("call parent=%s interactive=%s\n", parent, interactive ? "true" : "false");
  std::fflush(stdout);
  const std::string path = request_path(sender, token);
  // The method returns only the handle. The outcome follows as a Response signal on that path, so
  // this reply has to go out first.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));

  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (!answer->uri.empty()) {
    g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(answer->uri.c_str()));
  }
  // In the portal's Response signal 0 means success and 1 that the user cancelled. A cancelled
  // answer carries an empty results dictionary.
  const guint32 response = answer->uri.empty() ? 1 : 0;
  // Passing the builder for "a{sv}" ends and consumes it, so it needs no clearing afterwards.
  g_dbus_connection_emit_signal(connection, nullptr, path.c_str(), "org.freedesktop.portal.Request",
                                "Response", g_variant_new("(ua{sv})", response, &results), nullptr);
  // The token points into options, so options can go only after the path has been built from it.
  g_variant_unref(options);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GError**, gpointer) {
  // The value is floating and GDBus takes it over.
  return g_variant_new_uint32(2);
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop",
                                    node->interfaces[0], &vtable, data, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
  std::fputs("cannot own org.freedesktop.portal.Desktop\n", stderr);
  g_main_loop_quit(static_cast<portal_answer*>(data)->loop);
}

}  // namespace

int main(int argc, char** argv) {
  // A missing argument, an extra one and an empty one all end up as the empty string and get the
  // usage message. This also keeps an empty uri free to mean cancelled.
  const std::string argument = argc == 2 ? argv[1] : "";
  if (argument.empty()) {
    std::fputs("usage: velmora_fake_screenshot_portal PNG|--cancel\n", stderr);
    return 2;
  }
  portal_answer answer;
  if (argument != "--cancel") {
    // Accepts a relative or absolute path as well as a URI, and resolves relative ones against the
    // working directory.
    GFile* file = g_file_new_for_commandline_arg(argument.c_str());
    gchar* uri = g_file_get_uri(file);
    answer.uri = uri;
    g_free(uri);
    g_object_unref(file);
  }
  answer.loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop",
                 G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_bus, on_name_acquired, on_name_lost,
                 &answer, nullptr);
  g_main_loop_run(answer.loop);
  g_main_loop_unref(answer.loop);
  // The loop is ended only by on_name_lost, so getting here is a failure. In normal use the helper
  // runs until it is killed.
  return 1;
}
