// STreeFilter: the text test (see TreeFilter.h).
#include "src/app/dbview/TreeFilter.h"

#include "base/VXRegExp.h"

bool STreeFilter::TextRejects(const CString& subject, const VXRegExp* pattern) const {
  if (m_strText.IsEmpty()) return false;
  if (m_nMode == eRegExp) return pattern && pattern->Match(subject) != VXRegExp::ReMatch;
  CString text(subject), filter(m_strText);
  text.MakeUpper();
  filter.MakeUpper();
  const int at = text.Find(filter);
  if (at < 0) return true;
  switch (m_nMode) {
    case eStartsWith: return at > 0;
    // "abcabc" ends with "abc", but its first "abc" does not end the text.
    case eEndsWith: return at + filter.GetLength() != text.GetLength();
    default: return false;
  }
}
