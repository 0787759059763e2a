#pragma once
// The worker that computes one level of a data-driven category: it reads the
// level's values from the metadata table in a read transaction of its own,
// turns each value into tokens (split, trimmed, normalised, cut, replaced,
// filtered) and places every distinct token as a node of its own small tree
// with the files that carry it.
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/BitVector.h"
#include "base/VXDelegate.h"
#include "base/VXNLSLocale.h"
#include "base/VXRegExp.h"
#include "engine/RKEngineExport.h"
#include "engine/catalog/VXDataGrouper.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API VXDataGrouperGroupDelegate : public VXDelegate {
 public:
  // A value and the file that carries it.
  struct SValue {
    SValue(const CString& text, UINT file) : m_strText(text), m_nFile(file) {}
    CString m_strText;
    UINT m_nFile;
  };

  // The grouper gives node ids and answers cancellation and progress; it
  // may be null for a worker used only to process values.
  VXDataGrouperGroupDelegate(VXDataGrouper* grouper, const VXDataGrouper::SLevel& level, int levelIndex,
                             const std::vector<UINT>& scope);
  ~VXDataGrouperGroupDelegate() override;

  DWORD Invoke() override;

  // One value into its tokens: split, trimmed, normalised, cut and replaced,
  // then filtered by pattern and by range.
  void ProcessValue(const CString& value, std::vector<CString>& tokens) const;
  // The first five of those steps, and the two filters, on their own.
  void TransformValue(const CString& value, std::vector<CString>& tokens) const;
  void FilterTokens(std::vector<CString>& tokens) const;
  // An int level's token as "%I64d", a real level's in the user's number
  // format, any other token as it is.
  CString DisplayForm(const CString& token) const;
  // The path of nested names a hierarchical value is cut into.
  void SplitHierarchy(const CString& value, std::vector<CString>& path) const;

  bool Succeeded() const { return m_bSucceeded; }
  bool Aborted() const { return m_bAborted; }
  bool NoTransaction() const { return m_bNoTransaction; }
  int LevelIndex() const { return m_nLevelIndex; }
  const VXDataGrouper::SLevel& Level() const { return m_Level; }
  const VXDataGrouperGroup& Root() const { return m_Root; }
  const std::vector<SValue>& Values() const { return m_Values; }

  // Builds the tree from the values as the run does after collecting them.
  void BuildTreeForTesting(const std::vector<SValue>& values);
  // The next count workers of the process find their transaction refused,
  // as when the database stays locked for longer than they wait.
  static void RefuseTransactionsForTesting(int count);

 private:
  bool Run();
  bool CollectTagValues();
  // The level's variable template expanded for each file, by up to four workers.
  bool CollectVariableValues();
  // The file sets of the level's extensions and category patterns; false
  // when one cannot be computed.
  bool RestrictionSets(bool& byExt, CBitVector& extFiles, bool& byGroup, CBitVector& groupFiles);
  bool BuildTree();
  void PlaceToken(const CString& token, const CBitVector& files);
  void AddValue(VXDataGrouperGroup& parent, const CString& value, const CBitVector& files);
  VXDataGrouperGroup* ChildNamed(VXDataGrouperGroup& parent, const CString& name, UINT flags);
  // Every 200 rows; false when the work must stop (cancelled, stopped, or
  // the callback refused). At most once a second it looks further than the
  // grouper's flag.
  bool KeepGoing(ULONGLONG& lastCheck);
  // Splits at each separator that occurs, as a value's tokens and a
  // hierarchy's elements are split.
  static void SplitAtSeparators(const CString& value, const std::vector<CString>& separators, bool skipWhole,
                                std::vector<CString>& parts);
  int NextID();
  CTZLLogfile* Log() const;

  VXDataGrouper* m_pGrouper;
  VXDataGrouper::SLevel m_Level;
  int m_nLevelIndex;
  VXDataGrouperGroup m_Root;
  std::vector<UINT> m_Scope;
  std::vector<SValue> m_Values;
  // Marks the characters that start a new word for normalisation 3.
  std::vector<bool> m_WordSeparators;
  std::vector<std::unique_ptr<VXRegExp>> m_Replace;  // null where the pattern does not compile
  std::vector<std::unique_ptr<VXRegExp>> m_Filter;
  // Children by name of every node this run made, for placing in constant time.
  std::unordered_map<const VXDataGrouperGroup*, std::unordered_map<std::u16string, VXDataGrouperGroup*>> m_Names;
  VXDataGrouperGroup* m_pLastAutoGroup = nullptr;
  VXNLSLocale m_Locale;
  bool m_bSucceeded = false;
  bool m_bAborted = false;
  bool m_bNoTransaction = false;

  friend class VXGDelegateVarParser;
};

// A variable worker of a level: expands the level's template for a block of
// files with a parser and an engine context of its own.
class RKENGINE_API VXGDelegateVarParser : public VXDelegate {
 public:
  explicit VXGDelegateVarParser(VXDataGrouperGroupDelegate* owner);
  ~VXGDelegateVarParser() override;

  void SetWork(const CString& text, std::vector<UINT> files);
  DWORD Invoke() override;
  void Stop() { m_bStop.store(true); }
  // The expanded texts with their files, empty texts included.
  const std::vector<VXDataGrouperGroupDelegate::SValue>& Results() const { return m_Results; }
  // The last run went through all its files.
  bool Done() const { return m_bDone; }

 private:
  // Every 100 files; false when the work must stop.
  bool KeepGoing(ULONGLONG& lastCheck);

  VXDataGrouperGroupDelegate* m_pOwner;
  CString m_strTemplate;
  std::vector<UINT> m_Files;
  std::vector<VXDataGrouperGroupDelegate::SValue> m_Results;
  std::atomic<bool> m_bStop{false};
  bool m_bDone = false;
};
