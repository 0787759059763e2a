#pragma once
// CGroupFormulaOperands: the operands that the formula window's pickers and
// the category builder write into a formula for a category, a folder or a
// collection the user picked. Each operand is made in the form the formula
// language writes it ("quoted full name", "@Folder[...]", "@Collection[...]"),
// and kept only when the engine's parser, reading it alone, resolves it to
// the picked object. Quoting carries blanks, brackets and operator words;
// the language has no escape for a double quote (nor for '<' and '>' in a
// folder's location), so a name holding one gives no operand and the caller
// tells the user (RefusalMessage) instead of inserting a broken formula.
//
// GUI thread. Error rule: false with an empty operand for an object that
// cannot be read or whose operand would not read back; nothing throws.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CWnd;

class CGroupFormulaOperands {
 public:
  // The message that names what could not be inserted ({0}).
  static constexpr const char16_t* kRefusedMessage = u"VXR_MSG_CATEGORY_FORMULA_NAME_REFUSED";

  // Each gives, when the object could be read, its name in pName (so a
  // false with a name is a refusal the user should hear of).
  // The category's full name (the catalogue's separator), quoted.
  static bool ForGroup(CRKEngine5& engine, UINT groupId, CString& operand, CString* pName = nullptr);
  // "@Folder[location<label.serial>]", quoted; the label in upper case.
  static bool ForFolder(CRKEngine5& engine, UINT folderId, CString& operand, CString* pName = nullptr);
  // "@Collection[qualified name]", quoted: the names below the root joined
  // by "|", invariant ones for the built-in collections.
  static bool ForCollection(CRKEngine5& engine, int collectionId, bool invariant, CString& operand,
                            CString* pName = nullptr);
  // True when the text, parsed on its own into a scratch category, is one
  // operand of the token kind that names the id.
  static bool ReadsBack(CRKEngine5& engine, const CString& operand, int tokenType, UINT id);
  // The refusal message for the named object, on the window.
  static void ShowRefused(const CString& name, CWnd* pParent);
};
