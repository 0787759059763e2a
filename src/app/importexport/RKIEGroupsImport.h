#pragma once
// CRKIEGroupsImport: the import/export module that creates categories in
// the open database from a category file, or brings existing ones up to
// date. The file's extension picks the reader: ".RKCSX" the category schema
// file (RKCategorySchema.h) with data-driven definitions, formulas and, when
// asked, file assignments mapped onto the open database's files by folder
// and name or by checksum; ".RKCS" the previous version's category set file
// and any other a tab-indented list (RKCategoryLists.h).
//
// A category of a schema file is the same as an existing one when its name
// (with case) and its parent are; it is then updated, its assignments only
// grown. A parent id that is no earlier category of the file counts as top
// level, so that no parent chain of the file can loop.
//
// Each reader works in one transaction of the engine's database, and only a
// reader that reached its end commits it: a cancel, an exception or a stop
// rolls everything back (the data-driven definitions' cache is read again
// from the database then), and the run says so instead of the completion
// message. Errors of single records (an invalid formula, a record without a
// level) are logged, the rest is committed and the run answers false with
// the warnings message. A transaction that cannot begin changes nothing and
// is reported naming the database.
//
// Stored form of the preset, through CRKFile: the base's, the module's
// version word 0x0001, the file path, the options (32-bit), the target
// (32-bit). Both version words are skipped when read.
//
// Runs on the user-interface thread; counters and warnings belong to the
// current run.
//
// Error rule: Run catches what the readers throw, logs it with the source
// line and answers false; Load's read past the end throws the stream's
// exception, which the manager catches.
#include <functional>
#include <map>
#include <vector>

#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/XmlDom.h"

class CRKEngine5;
class CRKIEManager;
class CWnd;
struct SCategoryRecord3x;
struct SFilePack3x;

class CRKIEGroupsImport : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"A4D37A1C-D4DD-4BF9-B3E5-C00F77E6592E";
  // Unmapped file ids listed in the one warning line at most.
  static constexpr size_t kListedUnmapped = 200;

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 0x0001;
    enum EOptions : DWORD { ImportFiles = 0x1, MatchByChecksum = 0x2, ImportQuiet = 0x4 };

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // Options 0x1, file empty; the target and the base fields stay.
    void Reset() override;
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    bool Load(CRKFile* file) override;
    void Assign(const SMyPreset& other);
    using SPreset::Assign;

    CString File;
    DWORD Options = 0;
    // The category the two text formats place their categories under; 1,
    // the root, means the top level.
    UINT Target = 1;

   protected:
    SMyPreset(const SMyPreset&) = default;
  };

  // How the last reader ended.
  enum class EOutcome {
    eDone,            // committed, nothing went wrong
    eDoneWithErrors,  // committed; single records were left out (logged)
    eCancelled,       // rolled back
    eFailed,          // rolled back: an exception or a step that stops the reader
    eNoTransaction,   // the transaction could not begin; nothing done
    eUnreadable,      // the file could not be read or parsed; nothing done
  };

  CRKIEGroupsImport() = default;
  ~CRKIEGroupsImport() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  // The default categories of a new database: categories only (no file
  // assignments), no message, not cancellable; with the application's
  // manager and main window.
  static bool ImportCategories(const CString& path);

  bool InnerRunXML(const CString& path, CWnd* parent, const SMyPreset& preset);
  bool InnerRun3x(const CString& path, const SMyPreset& preset);
  bool InnerRunTab(const CString& path);

  // The first child of the parent (0: the top level) with the name, compared with case; 0 when none.
  static UINT FindChildByName(CRKEngine5& engine, UINT parent, const CString& name);

  UINT CreatedCount() const { return m_created; }
  UINT MappedCount() const { return m_mapped; }
  bool HadWarnings() const { return m_warnings; }
  EOutcome LastOutcome() const { return m_outcome; }

  // Called with the index of each record, element or line before it is
  // handled; what it throws stops the reader as an engine exception would.
  void SetRowHookForTesting(std::function<void(size_t)> hook) { m_rowHook = std::move(hook); }

 private:
  struct SFolderRecord {
    CString mediaId;
    DWORD serial = 0;
    CString path;
    bool mapped = false;
  };
  using IdMap = std::map<UINT, UINT>;

  static bool ShowOptions(SMyPreset& preset, const SExecutionContext& scope, CWnd* parent);
  void ShowOutcome(CWnd* parent, const SMyPreset& preset);

  void ParseFolders(IXMLDOMDocument2Ptr& document, std::map<UINT, SFolderRecord>& folders);
  void MapFolders(std::map<UINT, SFolderRecord>& folders, CRKEngine5& engine, IdMap& folderMap);
  void ParseFiles(const SMyPreset& preset, IXMLDOMDocument2Ptr& document, const IdMap& folderMap,
                  CRKEngine5& engine, IdMap& fileMap);
  bool ParseGroups(const SMyPreset& preset, IXMLDOMDocument2Ptr& document, const IdMap& fileMap,
                   CRKEngine5& engine);
  // The category set file's steps after parsing: the records' categories,
  // their formulas, the file packs. False when one record failed.
  bool Run3xRecords(CRKEngine5& engine, std::vector<SCategoryRecord3x>& records, UINT target,
                    std::map<CString, UINT>& fullNames);
  bool Run3xFormulas(CRKEngine5& engine, std::vector<SCategoryRecord3x>& records);
  void Run3xPacks(CRKEngine5& engine, const std::vector<SFilePack3x>& packs, const SMyPreset& preset, UINT target,
                  const std::map<CString, UINT>& fullNames);

  void StepProgress(size_t handled, size_t count, size_t step);
  bool Cancelled() const;
  void Row(size_t index) const {
    if (m_rowHook) m_rowHook(index);
  }
  // After a rollback: what the data-driven manager caches follows the database again.
  static void AfterRollback(CRKEngine5& engine);

  CRKIEManager* m_pManager = nullptr;
  bool m_quiet = false;
  bool m_warnings = false;
  bool m_recordErrors = false;
  UINT m_created = 0;
  UINT m_mapped = 0;
  EOutcome m_outcome = EOutcome::eDone;
  std::function<void(size_t)> m_rowHook;
};
