// A stand-in desktop file manager on a test's own bus (posix/FileManagerForTesting.h).
#include "posix/FileManagerForTesting.h"

#include <gio/gio.h>

#include <mutex>

#include "posix/BusServiceForTesting.h"

namespace posix {

// Answers the file manager's D-Bus interface on the bus at a given address and remembers the items
// it was asked to show, so that a test can read them back. Calls arrive through the callback
// handed to the bus service and go to FileManagerCall, which appends to a list in the state.
// ShownItems copies that list under the same lock, so it may be called while requests still come
// in.
struct FileManagerForTesting::State {
  mutable std::mutex lock;
  std::vector<std::string> shown;
  std::unique_ptr<BusServiceForTesting> service;  // last: it goes first, with its thread
};

namespace {

constexpr const char* kFileManagerXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";

void FileManagerCall(FileManagerForTesting::State& state, const char* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
  // ShowFolders passes this block by: it gets the same empty reply but leaves nothing in the list.
  if (g_strcmp0(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    std::lock_guard<std::mutex> guard(state.lock);
    while (g_variant_iter_next(uris, "&s", &uri)) {
      gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
      state.shown.emplace_back(path ? path : uri);
      g_free(path);
    }
    g_variant_iter_free(uris);
  }
  // The reply follows the recording, so a caller that waited for it finds its items in ShownItems.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

FileManagerForTesting::FileManagerForTesting(const std::string& address) : m_state(new State) {
  // The callback keeps this plain pointer, so the state must outlive the service it owns.
  State* state = m_state.get();
  m_state->service = std::make_unique<BusServiceForTesting>(
      address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml,
      [state](const char* method, void* parameters, void* invocation) {
        FileManagerCall(*state, method, static_cast<GVariant*>(parameters),
                        static_cast<GDBusMethodInvocation*>(invocation));
      });
}

FileManagerForTesting::~FileManagerForTesting() = default;

bool FileManagerForTesting::Ready() const { return m_state->service->Ready(); }

std::vector<std::string> FileManagerForTesting::ShownItems() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->shown;
}

}  // namespace posix
