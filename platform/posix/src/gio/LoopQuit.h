#pragma once
// Ends a GLib main loop that runs on a thread of its own, from any thread.
#include <gio/gio.h>

namespace posix {

// Quits from the loop's own context: the loop may not be running yet, and
// a quit before it runs would be lost.
inline void QuitLoopInItsContext(GMainLoop* loop, GMainContext* context) {
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop, nullptr);
  g_source_attach(quit, context);
  g_source_unref(quit);
}

}  // namespace posix
