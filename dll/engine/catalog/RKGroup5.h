#pragma once
// The category record of the catalogue: name, place in the category tree,
// the formula (in written and in postfix order), the files assigned by hand,
// the display settings, and its stored form. The category with id 1 is the
// root "@All"; the record operations leave it unchanged.
//
// Stored form (little-endian, as CRKFile writes its values): word 0x0060,
// dword id, word version (98), dword parent, the postfix formula list, the
// written formula list, name, description, the assigned-file set, the child
// list, shortcut, dwords flags, text colour, back colour, icon index,
// thumbnail, sort sequence, colour-code settings, transfer settings, and
// (from version 98) the alias. A formula list is the marker 0xFFEEFFAA, a
// list version word (5) and a dword count, then per element dword type,
// dword id, texts Text, MediaId, MediaSerial, dword flags (from version 3)
// and text Arg (from version 4). Lists without the marker are of version 2:
// their first dword is the count.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "engine/catalog/RKDBObject.h"
#include "engine/catalog/RKGroupParser.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatalog;
class CRKFile;
class CRKURI;

class RKENGINE_API CRKGroup5 : public CRKDBObject {
 public:
  // The root category "@All": every file of the catalogue.
  static constexpr UINT kRootId = 1;

  // Result codes of the record operations.
  enum : DWORD {
    eResultSuccess = 10001,
    eResultNotFound = 10020,
    eResultAlreadyPresent = 10120,
  };

  // What a formula element refers to.
  enum ERefType { eRefGroup = 0, eRefFolder = 1, eRefCollection = 3 };
  // Kinds of formula elements that refer to records (the parser's token kinds).
  enum : int {
    eExprGroup = CRKGroupParser::eTokenGroup,
    eExprFolder = CRKGroupParser::eTokenFolder,
    eExprFolderRecursive = CRKGroupParser::eTokenFolderRecursive,
    eExprRating = CRKGroupParser::eTokenRating,
    eExprLabel = CRKGroupParser::eTokenLabel,
    eExprCollection = CRKGroupParser::eTokenCollection,
  };
  static constexpr DWORD kResultCycle = CRKGroupParser::eErrorCycle;

  // Category bits of Flags.
  enum : DWORD {
    eFlagExclusive = 0x00004,          // a file added leaves every other category first
    eFlagExclusiveSiblings = 0x00008,  // a file added leaves the categories below the parent first
    eFlagNoChildFiles = 0x00010,       // without a formula, the assigned files alone
    eFlagSystem = 0x00020,
    eFlagSealed = 0x00040,
    eFlagKeywordRoot = 0x00800,
    eFlagDDRoot = 0x04000,
    eFlagDDChild = 0x08000,
    eFlagDDAuto = 0x10000,
    eFlagKeywordChild = 0x20000,
  };

  // One element of a formula.
  struct RKENGINE_API SExpr {
    int Type = 0;   // token kind
    int Flags = 0;  // 1 no recursion, 2 distinct, 4 name written before '@'
    UINT Id = 0;    // resolved category, folder or collection id; 0 when none
    CString Text;   // text of brackets and blanks
    CString MediaId;
    CString MediaSerial;
    CString Arg;  // text between the square brackets
    bool operator==(const SExpr& other) const;
  };
  using SExprList = std::vector<SExpr>;

  // The data part: copied, assigned and stored as a whole.
  struct RKENGINE_API SGroupData {
    CString Name;
    CString Description;
    UINT Parent = 0;
    UINT Alias = 0;
    SExprList InfixExpr;
    SExprList StackExpr;
    std::vector<UINT> Children;
    CBitVector Files;
    CString Shortcut;
    DWORD Flags = 0;
    COLORREF TextColor = COLORREF(0);
    COLORREF BackColor = COLORREF(0xFFFFFF);
    int IconIndex = -1;
    UINT Thumbnail = 0;
    int SortSequence = 0;
    DWORD ColorCodeSettings = 0;
    DWORD TransferSettings = 0;
    CString LastSel;
    // The defaults of a new category.
    void Clear();
  };

  // The version word the writer stores; records from 98 on carry the alias.
  static constexpr WORD kStoredVersion = 98;

  explicit CRKGroup5(UINT oid = 0);
  // A copy starts without error state; assignment copies it.
  CRKGroup5(const CRKGroup5& other);
  CRKGroup5& operator=(const CRKGroup5& other);
  ~CRKGroup5() override;

  const CString& Name() const { return m_data.Name; }
  CString& Name() { return m_data.Name; }
  const CString& Description() const { return m_data.Description; }
  CString& Description() { return m_data.Description; }
  UINT Parent() const { return m_data.Parent; }
  UINT& Parent() { return m_data.Parent; }
  UINT Alias() const { return m_data.Alias; }
  UINT& Alias() { return m_data.Alias; }
  const SExprList& InfixExpr() const { return m_data.InfixExpr; }
  SExprList& InfixExpr() { return m_data.InfixExpr; }
  const SExprList& StackExpr() const { return m_data.StackExpr; }
  SExprList& StackExpr() { return m_data.StackExpr; }
  const std::vector<UINT>& Children() const { return m_data.Children; }
  std::vector<UINT>& Children() { return m_data.Children; }
  const CBitVector& Files() const { return m_data.Files; }
  CBitVector& Files() { return m_data.Files; }
  const CString& Shortcut() const { return m_data.Shortcut; }
  CString& Shortcut() { return m_data.Shortcut; }
  DWORD Flags() const { return m_data.Flags; }
  DWORD& Flags() { return m_data.Flags; }
  COLORREF TextColor() const { return m_data.TextColor; }
  COLORREF& TextColor() { return m_data.TextColor; }
  COLORREF BackColor() const { return m_data.BackColor; }
  COLORREF& BackColor() { return m_data.BackColor; }
  int IconIndex() const { return m_data.IconIndex; }
  int& IconIndex() { return m_data.IconIndex; }
  UINT Thumbnail() const { return m_data.Thumbnail; }
  UINT& Thumbnail() { return m_data.Thumbnail; }
  int SortSequence() const { return m_data.SortSequence; }
  int& SortSequence() { return m_data.SortSequence; }
  DWORD ColorCodeSettings() const { return m_data.ColorCodeSettings; }
  DWORD& ColorCodeSettings() { return m_data.ColorCodeSettings; }
  DWORD TransferSettings() const { return m_data.TransferSettings; }
  DWORD& TransferSettings() { return m_data.TransferSettings; }
  const CString& LastSel() const { return m_data.LastSel; }
  CString& LastSel() { return m_data.LastSel; }
  bool InError() const { return m_inError; }
  void SetInError(bool error) { m_inError = error; }

  bool IsAlias() const { return m_data.Alias != 0; }
  bool IsSystem() const { return (m_data.Flags & eFlagSystem) != 0; }
  bool IsSealed() const { return (m_data.Flags & eFlagSealed) != 0; }
  bool IsKeywordRoot() const { return (m_data.Flags & eFlagKeywordRoot) != 0; }
  bool IsKeywordChild() const { return (m_data.Flags & eFlagKeywordChild) != 0; }
  bool IsDDRoot() const { return (m_data.Flags & eFlagDDRoot) != 0; }
  bool IsDDChild() const { return (m_data.Flags & eFlagDDChild) != 0; }
  bool IsDD() const { return (m_data.Flags & (eFlagDDRoot | eFlagDDChild)) != 0; }
  bool IsDDAuto() const { return (m_data.Flags & eFlagDDAuto) != 0; }
  bool IsChildGroup(UINT id) const;

  // The order of siblings: the sort sequence, then the name code unit by code
  // unit (case-sensitive, a prefix first). A strict order, so siblings sort
  // the same way whatever order they come in.
  bool operator<(const CRKGroup5& other) const;
  // The names are equal ignoring case.
  bool operator==(const CRKGroup5& other) const;

  // Child list: 10120 when the id is already a child, else appended (10001);
  // RemoveChild takes out the first occurrence (10001), 10020 when absent.
  // Both leave the root unchanged and answer 10001.
  DWORD AddChild(UINT id);
  DWORD RemoveChild(UINT id);
  // Whether the postfix formula refers to the record (any collection
  // element when the collection id is 1). False for the root.
  bool HasReference(UINT id, ERefType kind) const;
  // ---- folder references: the first element naming the old folder in each
  // formula list names the new one, with its medium id and serial; true
  // when the postfix list held one. False when the new folder is absent,
  // and for the root.
  bool UpdateFolderReference(CRKCatalog& catalog, UINT oldId, UINT newId);
  // Whether the category depends on the given one: it lies below this one,
  // or the formula (followed through the categories it names and their
  // descendants) refers to it. A failing lookup or a cycle answers true.
  bool HasGroupReference(CRKCatalog& catalog, UINT id) const;
  // The same with its code: 15014 on a cycle of categories or formulas, a
  // failing lookup's code, else 10001 with the answer.
  DWORD HasGroupReference(CRKCatalog& catalog, UINT id, bool& refers) const;

  // Takes a file out of the assigned files: 10001, or 10020 when it was not
  // assigned. The list and set forms take out every one present and answer
  // 10001. The root is left unchanged (10001).
  DWORD RemoveImage(UINT fileId);
  DWORD RemoveImage(const std::vector<UINT>& fileIds);
  DWORD RemoveImage(const CBitVector& fileIds);

  // ---- files: hand assignment and the computed file set
  enum : DWORD { eResultUnexpected = 10002, eResultStopped = 10000 };
  // A formula stack element of type 0x4000 holds its computed set already.
  static constexpr int kStackComputed = CRKGroupParser::eTokenComputed;
  // Flags of a category operand: 1 its hand-assigned files only, 2 those
  // assigned to no other category.
  enum : int { eOperandNoRecurse = CRKGroupParser::eTokenNoRecurse, eOperandDistinct = CRKGroupParser::eTokenDistinct };

  // One element of a formula under evaluation.
  struct RKENGINE_API SStackEntry {
    int Type = 0;
    int Flags = 0;
    UINT Id = 0;
    CBitVector FileSet;
    CString Arg;
  };

  // Assigns a file by hand: with flag 4 it first leaves every other
  // category, with flag 8 the other categories below the parent (stored
  // there). 10120 when it was assigned already; the root is left as it is.
  DWORD AddImage(CRKCatalog& catalog, UINT fileId);
  // The hand-assigned files; an alias reads (and SetFiles replaces, storing
  // it) its target's, following further aliases.
  DWORD GetFiles(CRKCatalog& catalog, CBitVector& files) const;
  DWORD SetFiles(CRKCatalog& catalog, const CBitVector& files);
  bool HasFile(CRKCatalog& catalog, UINT fileId) const;
  // The file set: the assigned files, the formula's and the sub-categories'
  // (the assigned files alone when flag 0x10 is set and there is no
  // formula); every category on the way is followed through its alias. The
  // cache is asked first and filled after, unless bypassed. 15014 in error
  // or on a cycle; a formula that fails marks the category in error. An
  // exception on the way gives 10000 and the error mark.
  DWORD Calculate(CRKCatalog& catalog, CBitVector& files, bool noCache = false);
  DWORD Calculate(CRKCatalog& catalog, std::vector<UINT>& files, bool noCache = false);
  // The hand-assigned files when they alone are the file set (flag 0x10
  // without a formula, neither an alias nor the root, not in error), so
  // that a caller reads them in place instead of a computed copy; null
  // whenever Calculate has more to do.
  const CBitVector* OwnFilesAlone() const;
  // The same as if flag 0x10 were set: the hand-assigned files when they
  // are all the category holds without its sub-categories (no formula,
  // neither an alias nor the root, not in error); null otherwise.
  const CBitVector* OwnFilesWithoutChildren() const;
  // The same through the cache, the set handed out shared and unchanging
  // instead of copied; null whenever the result is not success.
  DWORD Calculate(CRKCatalog& catalog, std::shared_ptr<const CBitVector>& files);
  // The same for several categories under one lock of the catalogue and one
  // of its cache for all the cached sets: sets[i] is groups[i]'s, null where
  // the result is not success or the record is null.
  static void CalculateShared(CRKCatalog& catalog, const std::vector<CRKGroup5*>& groups,
                              std::vector<std::shared_ptr<const CBitVector>>& sets);
  // The set of a formula operand: a category by its flags (the distinct
  // form limited to the categories set in the filter when one is given), a
  // folder, folders or files by regular expression, the uncategorized and
  // the unassigned files; a computed entry (0x4000) as it holds it. The
  // collection kinds cannot be computed here (10002); other kinds give an
  // empty set.
  DWORD Fill(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& files, const CBitVector* filterGroups);

  // ---- the formula: set from its text, shown again, evaluated
  // Parses the text, resolves the categories and folders it names and
  // stores it in written and in postfix order. An unknown category (15010),
  // the category itself or an ancestor, or one that depends on this one
  // (15014) marks the category in error, with the operand's position. On
  // any error the formula held before stays. The root takes no formula.
  CRKGroupParser::SError SetExpression(CRKCatalog& catalog, const CString& text);
  // The formula rendered from its written order; a category or folder that
  // is gone ends the text there.
  CString Expression(CRKCatalog& catalog) const;
  // The assigned files and the formula's (the root: every file).
  DWORD Evaluate(CRKCatalog& catalog, CBitVector& files);
  // Whether the file is in the file set (with the cache).
  bool HasImage(CRKCatalog& catalog, UINT fileId);
  // The trimmed text between the first '[' and the last ']' after it; the
  // number form reads the text up to the first ']' as an integer. False
  // (nothing set) without both brackets.
  static bool ParseIndex(const CString& text, CString& index);
  static bool ParseIndex(const CString& text, LONG& index);
  // A folder operand's text: the location, then optionally the medium id
  // and serial in angle brackets, split at a vertical bar or, as a formula
  // is rendered, at the last full stop. Upper-cased; both empty when the
  // group is not closed.
  static void ParseFolderToken(const CString& text, CRKURI& location, CString& mediaId, CString& mediaSerial);

  // The text with every double quote and at sign (and vertical bar, unless
  // allowed) replaced by an underscore: a name that formulas can quote.
  static CString CleanName(const CString& text, bool allowVerticalBar);

  // The oldest form of a formula list: dword count, then per element dword
  // type, dword id and text Text.
  static void Version1SExprRead(CRKFile& file, SExprList& list);

 private:
  // ---- the formula
  // The formula elements of the tokens; the first category, folder or
  // collection not found ends it with its code (position -1).
  CRKGroupParser::SError ConvertTokenStream(CRKCatalog& catalog, const CRKGroupParser::STokenList& tokens,
                                            SExprList& list) const;
  // The formula's files alone, the categories being computed in visited.
  DWORD Evaluate(CRKCatalog& catalog, CBitVector& visited, CBitVector& files);
  DWORD GetFolderFilesRecursive(CRKCatalog& catalog, UINT folderId, CBitVector& files) const;
  void WarnFormula(CRKCatalog& catalog, int code) const;

  // ---- files
  DWORD Calc(CRKCatalog& catalog, CBitVector& visited, CBitVector& files);
  // Calculate past the cache, the catalogue lock held: a failure leaves no set.
  DWORD CalculateHeld(CRKCatalog& catalog, CBitVector& files);
  // The cache entry's flags for this category's set.
  DWORD CacheFlags() const;
  // The key the set is cached under; 0 when a cached set would not mean
  // what this copy computes. The catalogue lock is held.
  UINT SharedCacheKey(CRKCatalog& catalog) const;
  // After a miss under the key (0: past the cache), computes the set and
  // stores it under the key, sharing it.
  DWORD CalculateMissed(CRKCatalog& catalog, UINT key, std::shared_ptr<const CBitVector>& files);
  DWORD InnerCalculate_(CRKCatalog& catalog, CBitVector& visited, CBitVector& files);
  DWORD FillVisited(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& visited, const CBitVector* filterGroups,
                    CBitVector& files);
  // Whether the cache entry under the key means what this copy computes:
  // flag 0x10 on a working copy changes the set of a category with
  // sub-categories and no formula.
  bool CacheMatches(CRKCatalog& catalog, UINT key) const;
  void MarkError(CRKCatalog& catalog, bool error);

  // ---- collection operands (RKGroup5Collections.cpp)
  // The id of a rating, label or collection operand's collection; 15016
  // for a collection path that names none.
  int ResolveCollectionOperand(CRKCatalog& catalog, SExpr& e) const;
  // The files of a rating, label or collection operand.
  DWORD FillCollectionOperand(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& files) const;

  SGroupData m_data;
  bool m_inError = false;  // held only in memory

  friend RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKGroup5& group);
  friend RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKGroup5& group);
};

// A short or damaged record throws the stream's CRKException and leaves the
// record as it was. A stored alias equal to the record's own id reads as no
// alias: such a record would show itself.
RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKGroup5& group);
RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKGroup5& group);
