// CRKVarParserContextRenamer: the renamer's project codes (see RKVarParserContextRenamer.h).
#include "src/app/settings/RKVarParserContextRenamer.h"

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"

// Offers the renamer's project codes as one array variable, which SetProjectCodes fills from the
// set-up's items after Create has registered the template.
CRKVarParserContextRenamer::CRKVarParserContextRenamer(CRKVarParser* parser)
    : CRKVarParserContext(parser, kContextID) {}

CRKVarParserContext* CRKVarParserContextRenamer::Clone() const { return new CRKVarParserContextRenamer(*this); }

void CRKVarParserContextRenamer::Create() {
  VXPClear();
  AddTemplate(VXPropertySchema::TypeStringArray, kVarProjectCode, 0, u"Renamer.ProjectCode", 0, 0, nullptr, nullptr);
}

void CRKVarParserContextRenamer::SetProjectCodes(const std::vector<SSetupItem>& items) {
  std::vector<CString> codes;
  for (const SSetupItem& item : items)
    if (item.nKind == kItemKindProjectCode) codes.push_back(item.strText);
  // The whole array is replaced, so items without a project code leave it empty. Create clears the
  // context, so the codes must be set again after it.
  if (VXProperty* property = VXPGetProperty(kVarProjectCode)) property->SetStringArray(codes);
}
