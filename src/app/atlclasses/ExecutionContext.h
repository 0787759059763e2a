#pragma once
// SExecutionContext: what a script run acts on. The callers that start a
// script fill it (drop targets, the import/export and print modules,
// favourites); each holder keeps its own copy.
//
// CExecutionContext: the automation object a script is handed with such a
// record (coclass ExecutionContext, interface IExecutionContext, not
// creatable by scripts): the plug-in run passes one to the script's Run,
// and the Application object's ExecutionContext member makes one of every
// file of the database. It only reports: the kind of objects, the recursion
// wish, the dropped objects as collections of their kind, the dropped
// paths, and the files the record stands for (CRKIEManager::ResolveContextFiles,
// read from the engine at each call). Its maker fills the record before
// handing it out; nothing changes it afterwards.
//
// Used on the thread of the script engine that was handed it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). A Dropped member asked
// of a context of another type answers E_INVALIDARG without error
// information and leaves its result Nothing (DroppedStrings: empty); a
// collection that cannot be made is E_FAIL. An empty record is no error:
// exctNone, Recursive True, no files.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

struct SExecutionContext {
  // An ExecutionContextDropType value: exctNone for nothing.
  LONG type = exctNone;
  // 1 asks for the sub-items too, 2 for none; 0 in a new record.
  LONG recursive = 0;
  // By type: folder, category, collection or file ids, in drop order.
  std::vector<DWORD> ids;
  // The full paths of files dropped from outside (exctHDROP), in drop order.
  std::vector<CString> strings;
};

class CExecutionContext : public CRKComClass<CExecutionContext, IExecutionContext, CLSID_ExecutionContext> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/ExecutionContext";

  // A new object with an empty record and no reference yet, or null when
  // it cannot be made.
  static CExecutionContext* Create();
  CExecutionContext() = default;

  // Only its maker writes the record, before the object is handed out.
  void SetContext(const SExecutionContext& context) { m_context = context; }
  const SExecutionContext& Context() const { return m_context; }

  // IExecutionContext
  HRESULT get_Type(ExecutionContextDropType* pVal) override;
  HRESULT get_DroppedFiles(IFiles** pVal) override;
  HRESULT get_Recursive(VARIANT_BOOL* pVal) override;
  HRESULT get_DroppedFolders(IRKFolders** pVal) override;
  HRESULT get_DroppedCategories(ICategories** pVal) override;
  HRESULT get_DroppedCollections(ICollections** pVal) override;
  HRESULT get_DroppedStrings(VARIANT* pVal) override;
  HRESULT Files(IFiles** pVal) override;

 private:
  // A Dropped member's frame: the pointer check, the result Nothing, then
  // E_INVALIDARG for a context of another type, else the collection the
  // make function gives (null: E_FAIL) handed out through the interface.
  template <class I, typename Make>
  HRESULT HandOutDropped(I** pVal, LONG type, REFIID iid, int line, Make make) const;

  SExecutionContext m_context;
};
