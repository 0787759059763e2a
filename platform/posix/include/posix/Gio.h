#pragma once
// What the desktop knows through GIO: its trash, the content types of file
// names and the applications that open them. Paths and texts are UTF-8.
//
// Error rule: a failure gives its reason as an errno value; none throws.
#include <cstdint>
#include <string>
#include <vector>

namespace posix {

enum class TrashOutcome { kDone, kNoTrash, kFailed };
// Moves a file or folder to the desktop's trash. kNoTrash when its volume
// has none; kFailed with the reason in `error`: ENOENT (gone), ENOSPC (no
// room), EBUSY (in use), else EACCES.
TrashOutcome MoveToTrash(const std::string& path, int& error);

// The description of the content type a file's name suggests ("JPEG image";
// a folder's when `folder`), or empty when the type is not known.
std::string ContentTypeDescription(const std::string& name, bool folder);

// The full path of the program of the default application for the content
// type a file's name suggests, or empty when there is none.
std::string DefaultProgramFor(const std::string& name);

// Starts the default application for the content type a file's name and
// first bytes suggest with the file as its argument: the application's command line
// becomes an argument vector, never a shell's input, the program is not
// given WithheldVariables() (posix/ChildProcess.h), and it runs on without
// being waited for. false with the reason in `error`: ENOEXEC
// when the type has no default application, else ENOENT (the program
// cannot be started).
bool OpenWithDefaultApplication(const std::string& path, int& error);
// Starts the default application for an http or https address (the
// desktop's handler of its scheme) with the address as its argument, as
// OpenWithDefaultApplication starts one for a file; EINVAL for an address
// of any other scheme.
bool OpenWebPageWithDefaultApplication(const std::string& url, int& error);
// Starts the desktop's default mail program (the handler of the mailto
// scheme) with the address as its argument, as above; EINVAL for an
// address of any other scheme.
bool OpenMailAddressWithDefaultApplication(const std::string& url, int& error);
// Starts the default application for the content type ("text/html") with
// the address as its one argument, as above.
bool OpenUriWithDefaultApplicationForType(const std::string& type, const std::string& uri, int& error);

// ---- The applications of a content type, for the program's own "open with" ----
struct DesktopApplication {
  std::string id;    // the desktop entry's id ("org.gnome.eog.desktop")
  std::string name;  // its display name
  bool isDefault = false;
};
// The applications the desktop offers for the content type a file's name
// suggests: the default one first, then the others that declare the type,
// each once; none for a type GIO does not know.
std::vector<DesktopApplication> ApplicationsFor(const std::string& name);
// Starts the application of that id, if it is one of ApplicationsFor's,
// with the file as its argument, as OpenWithDefaultApplication starts the
// default one; ENOEXEC when no such application offers the type.
bool OpenWithApplication(const std::string& id, const std::string& path, int& error);
// ----

// ---- The desktop's file manager, for the shell's "explorer.exe" ----
// Asks the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus) to show a new window of the item's folder with the item
// selected. false, with the reason in `error`, when there is no session bus
// or nothing there answers; the call waits at most `timeoutMs` for the
// answer.
bool ShowItemInFileManager(const std::string& path, int timeoutMs, std::string& error);

// Opens a folder with the desktop's default application for folders, as
// OpenWithDefaultApplication opens a file.
bool OpenFolderWithDefaultApplication(const std::string& path, int& error);
// ----

// ---- Icons of content types ----
// The themed icon names of the content type a file's name suggests (a
// folder's when `folder`), most specific first, as the desktop's icon
// themes name them ("image-jpeg", "image-x-generic"); the generic file's
// names for a type GIO does not know.
std::vector<std::string> ContentTypeIconNames(const std::string& name, bool folder);

// ---- Content types of files, for the desktop's thumbnailers ----
// The content type of a file judged by its name and its first bytes
// ("application/pdf"), "application/octet-stream" when nothing tells.
std::string ContentTypeOfFile(const std::string& name, const unsigned char* data, size_t size);
// Whether the type is the other one or one of its kinds (subclasses).
bool ContentTypeIsA(const std::string& type, const std::string& super);
// ----

// ---- The network's state, for WinINet's connection state ----
// Whether GIO's network monitor sees a network beyond this machine (a route
// out of it); false when it sees only the local one.
bool NetworkReachesBeyondLocal();
// ----

// ---- The login manager's sleep inhibitor, for SetThreadExecutionState ----
// A descriptor that keeps the system from sleeping while it is open: the
// login manager's (org.freedesktop.login1) Inhibit of "sleep" in "block"
// mode on the system bus; closing it releases the inhibitor. -1, with the
// reason in `error`, when there is no system bus or the manager refuses.
int TakeSleepInhibitor(const std::string& who, const std::string& why, std::string& error);
// ----

// ---- The desktop's screen-saver inhibition, for SetThreadExecutionState ----
// The session bus's org.freedesktop.ScreenSaver Inhibit: while the cookie is
// held the screen saver does not start and the display stays on. False,
// with the reason in `error`, when there is no session bus or no such
// service (a bare X server) or it refuses.
bool InhibitScreenSaver(const std::string& who, const std::string& why, uint32_t& cookie, std::string& error);
// Gives the inhibition of the cookie back; false with the reason.
bool UnInhibitScreenSaver(uint32_t cookie, std::string& error);
// ----

// ---- The desktop's launcher entry, for the task bar's progress ----
// Sends the launcher-entry signal (com.canonical.Unity.LauncherEntry's
// Update for the application's URI, "application://NAME.desktop") with
// "progress" (0..1) and "progress-visible" on the session bus: the one of
// DBUS_SESSION_BUS_ADDRESS, else the user's ($XDG_RUNTIME_DIR/bus) when it
// exists; no other bus is started. False, with the reason in `error`,
// when there is no session bus or the signal cannot be sent; a bus that
// could not be reached is asked again only after a while, since progress
// is reported many times a second.
bool SendLauncherEntryProgress(const std::string& appUri, double progress, bool visible, std::string& error);
// ----

}  // namespace posix
