#pragma once
// CRKStack: one regular stack of the open database for scripts (coclass
// RKStack, interface IRKStack). A handle of the stack's id alone: every
// member reads the relation manager at the call, so a deleted stack answers
// Nothing, an empty list, False. Changes of its files run the relations
// task made non-interactive and deleted after its one operation (on the
// GUI thread, as every task runs), so no script change lands on the undo
// list; the state and the colour are written by the relation manager.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). A changing member
// refuses a closed or read-only database with [45010]; a task that fails is
// [10002]; both E_FAIL. The manager's failures in Expanded put, SetColor and
// RemoveColor are not reported. A File (Files) argument that is not ours is
// E_POINTER.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKTaskRelations;

class CRKStack : public CRKComClass<CRKStack, IRKStack, CLSID_RKStack> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKStack";

  // A new object with the stack id 0 and no reference yet; E_OUTOFMEMORY
  // (and null) when it cannot be made.
  static HRESULT Create(CRKStack** ppStack);
  CRKStack() = default;
  explicit CRKStack(UINT stackId) : m_stackId(stackId) {}

  UINT StackId() const { return m_stackId; }
  // Only its maker sets the id, before the object is handed out.
  void SetStackId(UINT stackId) { m_stackId = stackId; }

  // IRKStack
  HRESULT get_Top(IFile** Top) override;
  HRESULT put_Top(IFile* newVal) override;
  HRESULT Files(IFiles** File) override;
  HRESULT AddFile(IFile* File) override;
  HRESULT AddFiles(IFiles* File) override;
  HRESULT RemoveFile(IFile* File) override;
  HRESULT RemoveFiles(IFiles* File) override;
  HRESULT get_Expanded(VARIANT_BOOL* Result) override;
  HRESULT put_Expanded(VARIANT_BOOL newVal) override;
  HRESULT GetColor(ULONG* Color, VARIANT_BOOL* Result) override;
  HRESULT SetColor(ULONG NewColor) override;
  HRESULT RemoveColor() override;

 private:
  // The frame of the changing members: the method tracker, the read-only
  // refusal and the guard around the work.
  template <typename Work>
  HRESULT Changing(const char16_t* tracked, int line, Work work);
  // The ids behind a File or a Files argument, or the failure to return.
  static HRESULT IdsOf(IUnknown* argument, bool single, std::vector<UINT>& ids);
  // The task's one operation on the GUI thread; [10002] when it fails.
  HRESULT WithTask(bool (*operation)(CRKTaskRelations&, UINT, const std::vector<UINT>&),
                   const std::vector<UINT>& ids);

  UINT m_stackId = 0;
};
