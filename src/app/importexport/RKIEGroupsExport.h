#pragma once
// CRKIEGroupsExport: the import/export module that writes chosen categories
// of the open database into a category schema file (RKCategorySchema.h):
// each chosen category, with its sub-categories when asked, their formulas
// and data-driven definitions and, when asked, their file assignments with
// the folders and files they point to.
//
// Stored form of the preset, through CRKFile: the base's (version word
// 0x0501, module id, name, second text, 32-bit value), the module's version
// word 0x0001, the file path, the options (32-bit). Both version words are
// skipped when read.
//
// The file is built in memory and only a whole, closed document takes the
// target's place (written aside in its folder, then moved over it): a
// cancelled or failed export leaves an older file of the name as it was,
// and no temporary file. Category texts may hold code units XML cannot
// carry (control characters, lone surrogates): they are left out, with one
// warning line per category in the log, and the completion message says
// that the file differs from the database.
//
// Runs on the user-interface thread; the per-run state (visited set,
// counters, manager) belongs to the current run.
//
// Error rule: Run catches what it calls, logs it with the source line and
// answers false; Load's read past the end throws the stream's exception,
// which the manager catches.
#include <vector>

#include "base/BitVector.h"
#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKIEManager;
class CWnd;
class VXXMLWriter;

class CRKIEGroupsExport : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"AECADFB6-F569-413C-BF73-BD5FEE8DF134";

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 0x0001;
    enum EOptions : DWORD { ExportFiles = 0x1, ExportSubCategories = 0x2 };

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // Options 0x3, file empty; the base fields stay.
    void Reset() override;
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    bool Load(CRKFile* file) override;
    void Assign(const SMyPreset& other);
    using SPreset::Assign;

    CString File;
    DWORD Options = 0;

   protected:
    SMyPreset(const SMyPreset&) = default;
  };

  CRKIEGroupsExport() = default;
  ~CRKIEGroupsExport() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  // The context's category ids are exported. True when the file was
  // written whole and took the target's place.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  // Whether a category is written: not the root nor the builder's category,
  // no keyword root, no data-driven child or automatic category, a system
  // category only as a data-driven root.
  static bool IsExportable(CRKEngine5& engine, UINT id);

  // 100 top-level test categories from id 1000, each followed by a random
  // number of further ones under random parents; no folders, no files.
  // Reached only by tests.
  bool WriteTestFile(const CString& path);

  // The categories visited and those whose texts lost code units in the last run.
  size_t VisitedCount() const { return m_visited.Count(); }
  size_t ChangedTextCount() const { return m_changedTexts; }
  int WrittenFileCount() const { return m_fileCount; }

 private:
  // The option dialog on the preset; true when the user confirmed.
  static bool ShowOptions(SMyPreset& preset, const SExecutionContext& scope, CWnd* parent);
  bool InnerRun(CWnd* parent, const SMyPreset& preset, const std::vector<UINT>& chosen);
  bool DumpCategory(VXXMLWriter& writer, CRKEngine5& engine, UINT id, CBitVector& allFiles, const SMyPreset& preset);
  void DumpDDProps(VXXMLWriter& writer, CRKEngine5& engine, UINT id);
  void DumpFoldersAndFiles(VXXMLWriter& writer, CRKEngine5& engine, const CBitVector& allFiles);
  void WriteTestCategory(VXXMLWriter& writer, UINT id, UINT parent);
  void StepProgress(size_t handled, size_t count);
  bool Cancelled() const;

  CRKIEManager* m_pManager = nullptr;
  CBitVector m_visited;
  size_t m_total = 0;
  int m_fileCount = 0;
  size_t m_progress = 0;
  size_t m_changedTexts = 0;
};
