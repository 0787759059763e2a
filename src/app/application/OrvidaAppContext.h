#pragma once
// COrvidaAppContext: the program-wide help and coach context, the id of
// what the user works in now (the pane or tree that has the focus, a
// dialog's topic), with a stack of earlier ids for work that lends the
// context for a while. The application object owns the one instance from
// its construction to the end of shutdown; main thread only.
//
// A change of the current id (SetContext, PushContext) is announced as the
// application event 35 with the new id as its parameter, once the program
// has a main window; PopContext announces nothing.
#include <cstddef>
#include <vector>

#include "win32/CmdTarget.h"

class COrvidaAppContext : public CCmdTarget {
 public:
  // The id help falls back from: no context is set.
  static constexpr int kNoContext = 0xF100000;

  // Always 0.
  int SetContext(int nID);
  // The current id goes on the stack, then SetContext(nID).
  void PushContext(int nID);
  // The top of the stack becomes current and is answered; an empty stack
  // keeps (and answers) the current id.
  int PopContext();
  int GetContext() const { return m_nContext; }
  // How many earlier ids wait on the stack.
  size_t GetStackDepth() const { return m_stack.size(); }

 private:
  int m_nContext = 0;
  std::vector<int> m_stack;
};
