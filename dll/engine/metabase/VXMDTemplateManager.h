#pragma once
// The metadata templates of one open database: the list kept in name order
// and stored as the settings value "mdtemplates", template files for
// exchange ("MDTMPL"), and the application of a template to files inside
// one database transaction.
//
// The main program edits the list while import workers apply templates, so
// the list changes only under the manager's lock, and an application works
// on a copy of its template taken under that lock. Whoever holds a position
// or a pointer into the list holds the lock (Lock()) while using it. The
// lock is never held while a database transaction begins: storing writes
// the list as it was when it was streamed, after letting the lock go.
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMDTemplate.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;

class RKENGINE_API VXMDTemplateManager {
 public:
  // A list whose positions stay valid while other templates come and go.
  using CTemplates = std::list<VXMDTemplate>;

  // The templates changed: group 10000, code 950.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventChanged = 950;

  explicit VXMDTemplateManager(CRKEngine5* engine);
  VXMDTemplateManager(const VXMDTemplateManager& other);
  VXMDTemplateManager& operator=(const VXMDTemplateManager& other);
  virtual ~VXMDTemplateManager();

  // Close, then Load; true.
  bool Open();
  // Empties the list; true.
  bool Close();
  // The list into "mdtemplates"; with notify, event (10000, 950) follows.
  bool Store(bool notify);

  // Export: writes the file beside the path and puts it in place only when
  // complete, so a failure leaves an existing file as it was.
  bool Store(const CString& path, const CTemplates& templates);
  // Import into the given list (not the manager's), each template with a
  // fresh id; false when the file cannot be opened or is not a template file.
  bool Load(const CString& path, CTemplates& templates);

  // Replaces the template of the same name (its id included) or adds a
  // copy, giving an empty id a fresh one (written into the argument).
  bool SetTemplate(VXMDTemplate& tmpl, bool store);
  bool HasTemplate(const CString& id) const;
  // The position of the template with the id, the end when none; the
  // caller holds Lock() while it uses the position.
  bool GetTemplate(const CString& id, CTemplates::iterator& position);
  // A copy of the template with the id, taken under the lock.
  bool GetTemplate(const CString& id, VXMDTemplate& copy) const;
  // False when there is no such template; event (10000, 950) either way.
  bool RemoveTemplateByName(const CString& name, bool store);
  bool RemoveTemplateByID(const CString& id, bool store);

  // Applies a copy of the template, taken under the lock, to the files.
  // A template of the list is passed while the caller holds Lock().
  bool ApplyTemplate(const VXMDTemplate* tmpl, const std::vector<UINT>& fileOids);
  bool ApplyTemplate(CTemplates::const_iterator position, const std::vector<UINT>& fileOids);

  // The list; whoever reads or changes it holds Lock().
  CTemplates& Templates() { return m_templates; }
  const CTemplates& Templates() const { return m_templates; }
  VXCriticalSection& Lock() const { return m_cs; }
  CRKEngine5* Engine() const { return m_engine; }
  // Runs in an export after each template written (the count so far).
  void SetExportHookForTesting(std::function<void(UINT written)> hook) { m_exportHook = std::move(hook); }

 protected:
  bool Load();
  // The files of the list that are members of the collection, ascending.
  void CalcCollection(int collectionId, const std::vector<UINT>& fileOids, std::vector<UINT>& members);

 private:
  // Name order, equal names keeping their order; the caller holds the lock.
  void SortTemplates();
  void RaiseChanged();
  // The first template that matches goes; event (10000, 950) either way.
  bool RemoveFirst(const std::function<bool(const VXMDTemplate&)>& match, bool store);
  bool ApplyCopy(const VXMDTemplate& tmpl, const std::vector<UINT>& fileOids);

  CRKEngine5* m_engine;
  CTemplates m_templates;
  // Guards the list.
  mutable VXCriticalSection m_cs;
  // Keeps stores of the list in the order of their snapshots.
  VXCriticalSection m_storeCS;
  std::function<void(UINT)> m_exportHook;
};
