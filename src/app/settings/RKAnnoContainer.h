#pragma once
// CRKAnnoContainer: the program's base of annotation containers. It turns
// annotation texts into display text with the program's variables for the
// container's file (the engine's file variables and the application's).
// The variable bundle is made on the first text that holds a variable and
// lives with the container; one thread at a time, as the container itself.
//
// Error rule: as the parser's: a text that cannot be expanded leaves the
// result as it was; nothing throws.
#include <memory>

#include "annotations/VXAnnoContainer.h"
#include "win32/WinString.h"

class CRKVarContext;

class CRKAnnoContainer : public VXAnnoContainer {
 public:
  explicit CRKAnnoContainer(CWnd* wnd);
  ~CRKAnnoContainer() override;

  // A text without a variable comes back as it is (XML-escaped with
  // escape); otherwise its variables are expanded for FileOid.
  void ParseText(const CString& text, CString& out, bool flag, bool escape) override;

  // Null until a text with a variable was parsed.
  CRKVarContext* GetVarContext() const { return m_varContext.get(); }

 private:
  std::unique_ptr<CRKVarContext> m_varContext;
};
