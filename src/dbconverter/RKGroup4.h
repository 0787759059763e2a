#pragma once
// A category record of the previous version seen as the category it was:
// its formula, a list of items, turned into the formula text of this
// version's parser.
#include <map>
#include <vector>

#include "src/dbconverter/Orvida4Records.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatalog;

class CRKGroup4 {
 public:
  // Item kinds of the old formula list.
  enum : LONG {
    eItemGroup = 2,
    eItemFolder = 4,
    eItemFolderRecursive = 8,
    eItemSelection = 32,
    eItemAnd = 256,
    eItemOr = 512,
    eItemNot = 1024,
    eItemOpen = 4096,
    eItemClose = 8192,
    eItemText = 0x8000,
    eItemUncategorized = 0x10000,
    eItemRating = 0x40000,
    eItemLabel = 0x80000,
  };

  explicit CRKGroup4(const SOrvida4Group& group) : m_group(group) {}

  // The formula as text: one token per item, without separators, each
  // operand between double quotes. Categories and folders are looked up
  // through the maps (old id to new id) in the catalogue of the target;
  // one that was not converted gives a warning and no token, a failed
  // lookup ends the text there. The language has no escape: an operand
  // whose text holds a double quote, or a bracket inside the operand's own
  // brackets, would change the formula's meaning, so the whole formula is
  // given up (empty text) with the parser's warning for an unquoted text.
  CString ConvertFormula(CRKCatalog& catalog, const std::map<UINT, UINT>& groups, const std::map<UINT, UINT>& folders,
                         std::vector<CString>& warnings) const;

  // The warning of a formula the parser refuses (or that cannot be written).
  static CString ParseFailedText(const CString& name, UINT code, const CString& text);

 private:
  const SOrvida4Group& m_group;
};
