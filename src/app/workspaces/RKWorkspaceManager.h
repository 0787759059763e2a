#pragma once
// CRKWorkspaceManager: named arrangements of the user interface, kept as
// key prefixes of the settings store. Every window writes its per-workspace
// values under "workspace." + the live name "|#ACTIVE#|" + "." + a suffix of
// its own (MakeSettingsKey); a named workspace is a copy of those keys under
// its own name, with "workspace." + name + ".root" = 1 marking that it
// exists. Switching copies a named workspace over the live one; saving copies
// the live one under a new name. Both the user's part of the program's store
// and, while a database is open, the database's part (DBIDInstance) hold keys.
//
// A name is matched literally: "%" and "_" in it are plain characters, and a
// name holding "." is refused, so that no name reaches into the keys of
// another ("a" never touches "a.b"). Every change runs in one transaction of
// the store, so a failure leaves the workspaces and the live arrangement as
// they were.
//
// Main thread only. The frame embeds one manager for its lifetime.
//
// Error rule: failures of the store are logged and answered with false; the
// names then stay as they were. No member throws.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPCommandBars;
class CXTPDockingPaneManager;
class VXBlob;

class CRKWorkspaceManager {
 public:
  // The name of the live arrangement; never a named workspace.
  static constexpr const char16_t* kActiveName = u"|#ACTIVE#|";
  // The workspace activated last (user's part, text).
  static constexpr const char16_t* kKeySource = u"system.workspace.source";
  // The resource text that names the default workspace.
  static constexpr const char16_t* kDefaultNameID = u"VXR_MAINFRAME_DEFAULT_WORKSPACE_NAME";

  // Sets the source workspace to the default name when none is stored.
  CRKWorkspaceManager();

  // Reads the names again (only while the store is open).
  bool LoadWorkspaces();
  // The names in exact (case-sensitive) order, loaded first when none are known.
  void GetWorkspaces(std::vector<CString>& names);
  CString GetSourceWorkspace() const;
  // Creates the workspace, or empties it, as a copy of the source when one
  // is given. False (nothing changed) for an empty name, one holding ".",
  // the live name "|#ACTIVE#|" as a new named one, or a failed transaction.
  bool CreateWorkspace(LPCWSTR pszName, LPCWSTR pszSource);
  bool DeleteWorkspace(LPCWSTR pszName);
  // The named workspace (made empty when missing) becomes the live one; the
  // live arrangement changes only when the whole copy succeeds.
  bool ActivateWorkspace(LPCWSTR pszName);
  // The default workspace, emptied and activated: every window falls back
  // to its defaults.
  void ResetDefaultWorkspace(CString& strName);
  CString GetKeyName() const { return m_strKeyName; }

  // "workspace." + the main frame manager's key name + "." + suffix, and
  // "." + index unless the index is -1.
  static CString MakeSettingsKey(LONG nIndex, LPCWSTR pszSuffix);

  // Serialise a layout into the blob (emptied first); a null source leaves
  // it empty.
  static bool StoreLayout(CXTPCommandBars* pCommandBars, VXBlob& blob);
  static bool StoreLayout(CXTPDockingPaneManager* pManager, VXBlob& blob);
  // The command bars restore their own layout: this answers true and
  // leaves them as they are.
  static bool LoadLayout(CXTPCommandBars* pCommandBars, const VXBlob& blob);
  // Restores the panes' layout; false when the blob cannot be read.
  static bool LoadLayout(CXTPDockingPaneManager* pManager, const VXBlob& blob);

 private:
  // The operation's writes inside the caller's transaction; false on the
  // first write that fails.
  bool ReplaceWorkspace(const CString& strName, LPCWSTR pszSource);
  bool DeleteWorkspaceKeys(const CString& strName);
  bool IsKnown(const CString& strName);

  CString m_strKeyName;
  std::vector<CString> m_names;
};
