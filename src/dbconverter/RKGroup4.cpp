// CRKGroup4: an old category's formula as this version's text (RKGroup4.h).
#include "src/dbconverter/RKGroup4.h"

#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKURI.h"

namespace {
// Success value of the catalogue calls below. It is not zero, so a status must be compared with it
// and never tested as true or false.
constexpr DWORD kGroup4Ok = 10001;

// The format must hold exactly two %s, filled in order: "%s[%s]" with "@Label" and "Red" gives
// @Label[Red].
CString Group4Format(const char16_t* format, const CString& a, const CString& b) {
  CString text;
  text.Format(format, a.GetString(), b.GetString());
  return text;
}

// Adds the quotes without looking at the operand, so text from the database has to pass Group4Fits
// first.
CString Group4Quoted(const CString& operand) { return u"\"" + operand + u"\""; }

// Whether the text can stand inside a quoted operand; inBrackets: also
// inside the operand's square brackets.
bool Group4Fits(const CString& text, bool inBrackets) {
  // A double quote would end the operand early wherever it stands, while brackets matter only
  // within the operand's own pair. A name such as Cars[old] therefore passes as a plain category
  // but not as a label.
  if (text.Find(u'"') >= 0) return false;
  return !inBrackets || (text.Find(u'[') < 0 && text.Find(u']') < 0);
}
}  // namespace

CString CRKGroup4::ParseFailedText(const CString& name, UINT code, const CString& text) {
  CString warning;
  warning.Format(u"Parsing category expression for category '%s' failed with: %lu. Expression is: '%s'",
                 name.GetString(), code, text.GetString());
  return warning;
}

// Walks the items once and appends each token directly to the text. An opening bracket, category
// Cars without flags, Or, a rating of 3 and a closing bracket become ("Cars"OR"@Rating[3]").
// Warnings are added to the caller's list, which is not cleared. An empty result without a new
// warning means that the items gave no text.
CString CRKGroup4::ConvertFormula(CRKCatalog& catalog, const std::map<UINT, UINT>& groups,
                                  const std::map<UINT, UINT>& folders, std::vector<CString>& warnings) const {
  CString text;
  DWORD status = kGroup4Ok;
  bool unwritable = false;
  for (const SOrvida4FormulaItem& item : m_group.formula) {
    // A break inside the switch leaves only the switch, so a failed lookup or an unwritable
    // operand ends the loop here, before the next item is handled.
    if (status != kGroup4Ok || unwritable) break;
    CString warning;
    switch (item.kind) {
      case eItemGroup: {
        const auto found = groups.find(item.value);
        if (found == groups.end()) {
          warning.Format(
              u"Category '%s' not found while parsing a category expression. This category was not imported for "
              u"some reason. Skipping.",
              m_group.name.GetString());
          warnings.push_back(warning);
          break;
        }
        CString fullName;
        status = catalog.GetFullGroupName(found->second, fullName, nullptr, false);
        if (status != kGroup4Ok) break;
        // With either of the two low flag bits the name is written inside [@All|...], so brackets
        // in it have to be refused; without them it stands alone in the quotes.
        const bool bracketed = (item.flags & 3) != 0;
        if (!Group4Fits(fullName, bracketed)) {
          unwritable = true;
          break;
        }
        // The lowest bit is tested first and wins: flags of 3 give @CatNoRecurse, not
        // @CatDistinct.
        if ((item.flags & 1) != 0)
          text += Group4Quoted(Group4Format(u"%s[@All|%s]", u"@CatNoRecurse", fullName));
        else if ((item.flags & 2) != 0)
          text += Group4Quoted(Group4Format(u"%s[@All|%s]", u"@CatDistinct", fullName));
        else
          text += Group4Quoted(fullName);
        break;
      }
      case eItemFolder:
      case eItemFolderRecursive: {
        const auto found = folders.find(item.value);
        if (found == folders.end()) {
          warning.Format(u"Folder [%lu] not found in target database. Skipping.", item.value);
          warnings.push_back(warning);
          break;
        }
        CRKFolder5 folder;
        status = catalog.LookupFolder(found->second, folder);
        if (status != kGroup4Ok) break;
        const CString keyword = item.kind == eItemFolder ? u"@Folder" : u"@RFolder";
        const CString location(folder.URI().AsString().c_str());
        // t2 is written only together with t3, so it is checked only when t3 is not empty. With a
        // t2 of "a" and a t3 of "b" the token ends in <a.b>] after the location; with an empty t3
        // it holds the location alone, whatever t2 contains.
        if (!Group4Fits(location, true) || (!item.t3.IsEmpty() && (!Group4Fits(item.t2, true) ||
                                                                     !Group4Fits(item.t3, true)))) {
          unwritable = true;
          break;
        }
        CString token;
        if (!item.t3.IsEmpty())
          token.Format(u"%s[%s<%s.%s>]", keyword.GetString(), location.GetString(), item.t2.GetString(),
                       item.t3.GetString());
        else
          token.Format(u"%s[%s]", keyword.GetString(), location.GetString());
        text += Group4Quoted(token);
        break;
      }
      case eItemSelection:
        warning.Format(u"Persistent selections no longer supported. Removed from category '%s'",
                       m_group.name.GetString());
        warnings.push_back(warning);
        break;
      case eItemAnd: text += u"AND"; break;
      case eItemOr: text += u"OR"; break;
      case eItemNot: text += u"NOT"; break;
      case eItemOpen: text += u"("; break;
      case eItemClose: text += u")"; break;
      case eItemText: text += item.t1; break;
      case eItemUncategorized: text += Group4Quoted(u"@UnCategorized"); break;
      case eItemRating: {
        CString token;
        // The cast is needed because %d expects an int in the variable arguments.
        token.Format(u"%s[%d]", u"@Rating", static_cast<int>(item.value));
        text += Group4Quoted(token);
        break;
      }
      case eItemLabel:
        if (!Group4Fits(item.t4, true)) {
          unwritable = true;
          break;
        }
        text += Group4Quoted(Group4Format(u"%s[%s]", u"@Label", item.t4));
        break;
      // An item of an unknown kind adds neither a token nor a warning.
      default: break;
    }
  }
  // The warning shows the text as far as it was built, without the operand that could not be
  // written: if a label after "Cars"AND is refused, it quotes "Cars"AND. The caller gets an empty
  // string instead, so that no half formula is taken for the whole one.
  if (unwritable) {
    warnings.push_back(ParseFailedText(m_group.name, CRKGroupParser::eErrorUnquoted, text));
    return CString();
  }
  return text;
}
