// toolframe::DiagnosisLogPath: the diagnosis report beside the protocol (DiagnosisLogPath.h).
#include "src/toolframe/DiagnosisLogPath.h"

#include <algorithm>

namespace toolframe {

CString DiagnosisLogPath(const CString& protocolPath) {
  const int nameStart = std::max(protocolPath.ReverseFind(u'\\'), protocolPath.ReverseFind(u'/')) + 1;
  const int dot = protocolPath.ReverseFind(u'.');
  // A dot at the start of the name begins a hidden name, not an extension.
  if (dot <= nameStart) return protocolPath + u"_diag";
  return protocolPath.Left(dot) + u"_diag" + protocolPath.Mid(dot);
}

}  // namespace toolframe
