// COleMessageFilter (com/MessageFilter.h): one filter a thread.
#include "com/MessageFilter.h"

namespace {

// A thread has one current filter: Register replaces the former one, and Revoke, which the
// destructor runs too, clears the slot only for its own filter.
thread_local COleMessageFilter* t_threadMessageFilter = nullptr;

}  // namespace

COleMessageFilter::~COleMessageFilter() { Revoke(); }

BOOL COleMessageFilter::Register() {
  t_threadMessageFilter = this;
  return TRUE;
}

void COleMessageFilter::Revoke() {
  if (t_threadMessageFilter == this) t_threadMessageFilter = nullptr;
}

COleMessageFilter* AfxOleGetMessageFilter() { return t_threadMessageFilter; }
