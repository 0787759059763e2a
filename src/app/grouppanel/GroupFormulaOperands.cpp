// The operands of picked categories, folders and collections (see
// GroupFormulaOperands.h).
#include "src/app/grouppanel/GroupFormulaOperands.h"

#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// The result code the engine calls below are compared with. With any other value the operand stays
// empty and the function returns false.
constexpr DWORD kGroupFormulaOperandsSuccess = 10001;

// Quotes inside the text are not treated in any way. A name that contains one is left for
// ReadsBack to turn down.
CString GroupFormulaOperandsQuoted(const CString& text) {
  CString quoted;
  quoted.Format(u"\"%s\"", text.GetString());
  return quoted;
}

}  // namespace

// The scratch category exists only for this parse and is not saved. Blank tokens are skipped and
// all others counted, operators included, so "A" OR "B" counts three and fails even if its last
// token names the id. A parse error or an exception counts as not reading back.
bool CGroupFormulaOperands::ReadsBack(CRKEngine5& engine, const CString& operand, int tokenType, UINT id) {
  try {
    CRKGroup5 scratch;
    if (scratch.SetExpression(engine.Catalog(), operand).Code != CRKGroupParser::eParseSuccess) return false;
    int operands = 0;
    bool named = false;
    for (const CRKGroup5::SExpr& e : scratch.InfixExpr()) {
      if (e.Type == CRKGroupParser::eTokenBlank) continue;
      ++operands;
      named = e.Type == tokenType && e.Id == id;
    }
    return operands == 1 && named;
  } catch (...) {
    return false;
  }
}

// The name is handed out before the operand is tested. That leaves three outcomes: operand and
// name, name alone for a refusal, or neither when the engine gave no name.
bool CGroupFormulaOperands::ForGroup(CRKEngine5& engine, UINT groupId, CString& operand, CString* pName) {
  operand.Empty();
  if (pName) pName->Empty();
  CString name;
  if (engine.GetFullGroupName(groupId, name, nullptr, false) != kGroupFormulaOperandsSuccess) return false;
  if (pName) *pName = name;
  const CString text = GroupFormulaOperandsQuoted(name);
  if (!ReadsBack(engine, text, CRKGroupParser::eTokenGroup, groupId)) return false;
  operand = text;
  return true;
}

bool CGroupFormulaOperands::ForFolder(CRKEngine5& engine, UINT folderId, CString& operand, CString* pName) {
  operand.Empty();
  if (pName) pName->Empty();
  CRKFolder5 folder;
  if (engine.GetFolder(folderId, &folder) != kGroupFormulaOperandsSuccess) return false;
  // The caller gets the Windows path to show to the user, while the operand below uses the URI's
  // own string form.
  if (pName) *pName = folder.URI().WindowsPath().c_str();
  CString label = folder.MediaID();
  label.MakeUpper();
  CString text;
  text.Format(u"\"@Folder[%s<%s.%s>]\"", CString(folder.URI().AsString().c_str()).GetString(), label.GetString(),
              folder.MediaSerial().GetString());
  // Catches a location whose characters break the operand's syntax, as well as text that resolves
  // to a different folder.
  if (!ReadsBack(engine, text, CRKGroupParser::eTokenFolder, folderId)) return false;
  operand = text;
  return true;
}

// The invariant flag affects only the qualified path in the operand. The name handed back for
// messages is the collection's plain one, without its parents.
bool CGroupFormulaOperands::ForCollection(CRKEngine5& engine, int collectionId, bool invariant, CString& operand,
                                          CString* pName) {
  operand.Empty();
  if (pName) pName->Empty();
  CString path;
  if (!engine.CollectionManager().GetQualifiedCollectionName(collectionId, path, u'|', invariant, false))
    return false;
  if (pName) *pName = engine.CollectionManager().GetCollectionName(collectionId, false);
  CString text;
  text.Format(u"\"@Collection[%s]\"", path.GetString());
  // Collection ids are int here, but ReadsBack compares unsigned ids, hence the cast.
  if (!ReadsBack(engine, text, CRKGroupParser::eTokenCollection, static_cast<UINT>(collectionId))) return false;
  operand = text;
  return true;
}

void CGroupFormulaOperands::ShowRefused(const CString& name, CWnd* pParent) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without the resource manager there is no dialog, and the refusal passes silently.
  if (!resources) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", name);
  resources->ShowTaskDialog(kRefusedMessage, pParent, CRKResManager::kButtonOK, &params);
}
