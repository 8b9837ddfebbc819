// The launcher entry on a private session bus: a dock that asks after start-up learns the
// count the entry announced last.
#include "shell/linux/launcher_entry.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::shell::gtk {
namespace {

constexpr const char* entry_path = "/com/norvik/velmora/LauncherEntry";

// Lets a unique_ptr hold a connection by dropping its GObject reference; unique_ptr does not call
// it for null.
struct bus_deleter {
  void operator()(GDBusConnection* bus) const { g_object_unref(bus); }
};
using bus_ptr = std::unique_ptr<GDBusConnection, bus_deleter>;

// A dbus-daemon of the test's own, and two connections to it: the application's and a dock's.
class launcher_entry_test : public testing::Test {
 protected:
  void SetUp() override {
    g_test_dbus_up(test_bus_);
    application_bus_.reset(connect());
    dock_bus_.reset(connect());
  }

  void TearDown() override {
    // The connections are dropped before the daemon stops, so neither sees its bus vanish while
    // still in use.
    application_bus_.reset();
    dock_bus_.reset();
    g_test_dbus_down(test_bus_);
    g_object_unref(test_bus_);
  }

  // Opens a new private connection on each call, so the two sides get different unique names. The
  // message bus flag makes GDBus register with the daemon, which hands out the name that query
  // addresses. The caller owns the result, which is null after a failure.
  GDBusConnection* connect() {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(test_bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(bus, nullptr) << (error ? error->message : "");
    return bus;
  }

  struct query_reply {
    std::string app_uri;
    std::int64_t count = -1;
    bool is_count_visible = false;
    std::string error;
  };

  // The dock's Query call; the entry answers from this thread's main context, run meanwhile.
  query_reply query(const char* method = "Query") {
    GVariant* answer = nullptr;
    GError* error = nullptr;
    bool is_done = false;
    // Points at locals of query, which stay valid because the loop below does not leave before the
    // callback has run.
    struct call_state {
      GVariant** answer;
      GError** error;
      bool* is_done;
      GDBusConnection* bus;
    } state{&answer, &error, &is_done, dock_bus_.get()};
    // A synchronous call would block the very thread whose main context has to run the entry's
    // handler, and would end in a timeout. If nobody answers, the 5000 ms limit completes the call
    // with an error, so the wait ends either way.
    g_dbus_connection_call(
        dock_bus_.get(), g_dbus_connection_get_unique_name(application_bus_.get()), entry_path,
        "com.canonical.Unity.LauncherEntry", method, nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto& call = *static_cast<call_state*>(data);
          *call.answer = g_dbus_connection_call_finish(call.bus, result, call.error);
          *call.is_done = true;
        },
        &state);
    while (!is_done) g_main_context_iteration(nullptr, TRUE);
    query_reply reply;
    // A finished call leaves either an answer or an error, so the message can be read here without
    // a check.
    if (answer == nullptr) {
      reply.error = error->message;
      g_error_free(error);
      return reply;
    }
    const gchar* uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(answer, "(&s@a{sv})", &uri, &properties);
    reply.app_uri = uri;
    // The start values differ from what a correct reply holds, so a missing count shows up as -1
    // and not as 0.
    gint64 count = -1;
    gboolean is_visible = FALSE;
    g_variant_lookup(properties, "count", "x", &count);
    g_variant_lookup(properties, "count-visible", "b", &is_visible);
    reply.count = count;
    reply.is_count_visible = is_visible;
    g_variant_unref(properties);
    // The uri points into answer, so it is copied into the reply before this release.
    g_variant_unref(answer);
    return reply;
  }

  GTestDBus* test_bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
  bus_ptr application_bus_;
  bus_ptr dock_bus_;
};

TEST_F(launcher_entry_test, query_answers_the_desktop_entry_and_the_count_last_set) {
  launcher_entry entry(application_bus_.get(), entry_path, "com.norvik.velmora");
  auto before = query();
  EXPECT_EQ(before.error, "");
  EXPECT_EQ(before.app_uri, "application://com.norvik.velmora.desktop");
  // Before the first set_count the entry already answers, with a count of 0 that is marked as not
  // visible. Setting 0 later brings back the same state.
  EXPECT_EQ(before.count, 0);
  EXPECT_FALSE(before.is_count_visible);

  entry.set_count(7);
  auto shown = query();
  EXPECT_EQ(shown.count, 7);
  EXPECT_TRUE(shown.is_count_visible);

  entry.set_count(0);
  auto cleared = query();
  EXPECT_EQ(cleared.count, 0);
  EXPECT_FALSE(cleared.is_count_visible);
}

TEST_F(launcher_entry_test, other_methods_are_refused_and_the_entry_leaves_with_its_owner) {
  {
    launcher_entry entry(application_bus_.get(), entry_path, "com.norvik.velmora");
    // Update is the name of the interface's signal, not a method, so calling it has to fail.
    EXPECT_NE(query("Update").error, "");
  }
  // The entry was destroyed at the end of the block while application_bus_ is still connected, so
  // the error comes from the object being gone and not from a lost peer.
  EXPECT_NE(query().error, "");
}

}  // namespace
}  // namespace velmora::shell::gtk
