#include "shell/linux/launcher_entry.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace velmora::shell::gtk {
namespace {

constexpr const char* launcher_interface = "com.canonical.Unity.LauncherEntry";
constexpr const char* log_domain = "velmora";
constexpr const char* introspection = R"(
<node>
  <interface name="com.canonical.Unity.LauncherEntry">
    <method name="Query">
      <arg type="s" name="app_uri" direction="out"/>
      <arg type="a{sv}" name="properties" direction="out"/>
    </method>
    <signal name="Update">
      <arg type="s" name="app_uri"/>
      <arg type="a{sv}" name="properties"/>
    </signal>
  </interface>
</node>)";

// `(sa{sv})`: the entry's URI and the properties that show the count (floating reference).
GVariant* entry_state(const std::string& app_uri, std::uint64_t count) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(
      &properties, "{sv}", "count",
      g_variant_new_int64(static_cast<gint64>(std::min<std::uint64_t>(count, G_MAXINT64))));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  return g_variant_new("(sa{sv})", app_uri.c_str(), &properties);
}

}  // namespace

struct launcher_entry_callbacks {
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                             gpointer data) noexcept {
    const auto& entry = *static_cast<const launcher_entry*>(data);
    // GDBus checks calls against the introspection data: Query is the one method that arrives.
    if (g_strcmp0(method, "Query") == 0) {
      g_dbus_method_invocation_return_value(invocation, entry_state(entry.app_uri_, entry.count_));
    }
  }
};

launcher_entry::launcher_entry(GDBusConnection* bus, const std::string& object_path,
                               const std::string& application_id)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      object_path_(object_path),
      app_uri_("application://" + application_id + ".desktop") {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  static const GDBusInterfaceVTable vtable{
      launcher_entry_callbacks::on_method_call, nullptr, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(bus_, object_path_.c_str(), node->interfaces[0],
                                                    &vtable, this, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (registration_ == 0) {
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "the launcher entry answers no queries: %s",
          error->message);
    g_error_free(error);
  }
}

launcher_entry::~launcher_entry() {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

void launcher_entry::set_count(std::uint64_t count) {
  count_ = count;
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(bus_, nullptr, object_path_.c_str(), launcher_interface,
                                     "Update", entry_state(app_uri_, count_), &error)) {
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "the launcher count was not sent: %s", error->message);
    g_error_free(error);
  }
}

}  // namespace velmora::shell::gtk
