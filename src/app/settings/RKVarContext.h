#pragma once
// CRKVarContext: a variable parser with the program's contexts that a
// feature needs, chosen by a mask: 1 the engine's file context, 2 the
// application's, 4 the renamer's, 8 the slide show's, 16 the e-mail
// export's, 32 the print engine's. Each feature that expands variables
// (renamer, e-mail and text export, slide show, viewer overlays, print,
// templates, the ID plate, annotations) makes one and deletes it with itself.
//
// The bundle owns its parser, its contexts and its snapshots of the global
// variables; contexts are made in flag order and leave the parser in flag
// order. It has no lock of its own: one thread at a time. The snapshots copy
// and replace the global variables' list under that list's lock.
//
// Error rule: nothing throws out of the bundle's destructor (a failure of
// the teardown is logged and the teardown goes on); a snapshot number that
// is not in use is ignored.
#include <map>
#include <memory>
#include <vector>

#include "win32/WinTypes.h"

class CRKEngine5;
class CRKVarParser;
class CRKVarParserContext;
struct SAppVariable;

class CRKVarContext {
 public:
  enum EFlags : DWORD {
    eContextEngine = 1,
    eContextApp = 2,
    eContextRenamer = 4,
    eContextSlideShow = 8,
    eContextEmail = 16,
    eContextPrint = 32,
  };

  CRKVarContext(CRKEngine5* engine, DWORD mask);
  virtual ~CRKVarContext();
  CRKVarContext(const CRKVarContext&) = delete;
  CRKVarContext& operator=(const CRKVarContext&) = delete;

  // The context of the flag; null when the bundle has none.
  CRKVarParserContext* GetContext(DWORD flag) const;
  // Remembers the file and hands it, with prepare, to the engine's file
  // context when the bundle has one.
  virtual void SetFile(UINT fileId, bool prepare);
  UINT GetCurrentFile() const { return m_nCurrentFile; }
  DWORD GetMask() const { return m_dwMask; }
  // The application context's templates again, for a changed list of
  // global variables.
  virtual void RefreshAppContext();

  // A copy of the global variables under a new number, one more than the
  // largest in use (1 for the first); 0 when the program has no variables.
  int SaveAppVariables();
  // The copy replaces the list (not stored) and is forgotten; an unknown
  // number changes nothing. Around a preview, the counters it advanced go back.
  void RestoreAppVariables(int snapshot);

  // Owned; for Parse and the parser's other operations.
  std::unique_ptr<CRKVarParser> m_parser;

 private:
  void MakeContext(DWORD flag, CRKEngine5* engine);
  void Teardown();

  DWORD m_dwMask = 0;
  // Owned; in flag order.
  std::map<DWORD, std::unique_ptr<CRKVarParserContext>> m_contexts;
  UINT m_nCurrentFile = 0;
  std::map<int, std::vector<SAppVariable>> m_snapshots;
};
