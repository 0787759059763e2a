#pragma once
// CRKIEImageExport: the import/export module that writes image files. It
// takes an image export preset (the caller's, or one the user chooses),
// orders the files by the preset's sort definition, runs the batch image
// processor over them (RKBatchProcessor.h) with its own callback, keeps the
// sequence counter in the preset when the preset asks, and lists the
// outcome per file in the result dialog (DlgImpExpImageExportResult.h).
//
// Its preset (SMyPreset) carries a whole CRKBatchProcessor::SData after
// the base fields. Stored form, through CRKFile: the base's (version word
// 0x0501, module id, name, description, flags word), the module's version
// word 0x0001, then the options as SData::Store writes them. Both version
// words are skipped when read.
//
// A run: files the catalogue cannot place, and files that are off-line,
// are not handed to the processor; each gets a record with status 200 and
// the reason as its error text, so the result list counts every file of
// the scope. Without a window nothing is asked: an existing target follows
// DuplicateMode, asking acting as skipping. With a window the overwrite
// question may be answered for the rest of the run ("for all files").
//
// The module lives as long as the manager; the per-run state (manager,
// window, remembered answer) is set by Run and cleared at its end. The GUI
// thread only.
//
// Error rule: Run catches what it calls, logs it with the source line,
// ends the progress display and answers what it had so far; nothing else
// throws but the stream's read past the end in Load, which the manager
// catches.
#include <memory>
#include <vector>

#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKIEManager;
class CWnd;

class CRKIEImageExport : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"BA12C882-D45A-4C22-9D9F-0A21292F5B3B";

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 0x0001;

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // The options to their defaults; the base fields stay.
    void Reset() override { options.Reset(); }
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    // False, the options as they were, when the options cannot be read.
    bool Load(CRKFile* file) override;
    // The base fields and the options.
    void Assign(const SMyPreset& other);
    using SPreset::Assign;

    CRKBatchProcessor::SData options;

   protected:
    SMyPreset(const SMyPreset&) = default;
  };

  // The remembered answers to the overwrite question.
  enum EOverwriteAnswer : int { eAnswerNone = 0, eAnswerYesToAll = 6, eAnswerNoToAll = 7 };

  CRKIEImageExport() = default;
  ~CRKIEImageExport() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  // True when the export ran to its end or was cancelled; false when it
  // could not run, the sheet was cancelled or the run failed. A go-to from the
  // result dialog sets the navigation to the written copy.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  // The processor's callback; the user value is the token Run gave the module.
  static bool OnBatchNotify(CRKBatchProcessor::SCallbackData* data);

  int GetOverwriteAnswer() const { return m_nOverwriteAnswer; }

  // The processor a run uses; a test's may stand in.
  virtual std::unique_ptr<CRKBatchProcessor> MakeProcessor(bool interactive);
  // Shows the preset sheet over the files; true and the name of the preset
  // to run after OK.
  virtual bool ShowSheet(CRKIEManager* manager, const SExecutionContext* context, const std::vector<UINT>& fileIds,
                         CString& presetName);
  // Shows the result list; true and the file id when the user went to a copy.
  virtual bool ShowResults(const std::vector<CRKBatchProcessor::SFileRec>& records, UINT& goToFileId);

 private:
  // The preset the user chose in the sheet, as stored then.
  bool ChoosePreset(CRKIEManager* manager, const SExecutionContext* context, std::unique_ptr<SPreset>& chosen);
  bool RunExport(SMyPreset& preset, const SExecutionContext* context, SNavigation* navigation);
  void SortFiles(const CRKBatchProcessor::SData& options, std::vector<UINT>& fileIds) const;
  // The records of the files the processor can reach, and in the same order
  // into all, the records of those it cannot (status 200, with the reason).
  void MakeRecords(const std::vector<UINT>& fileIds, std::vector<CRKBatchProcessor::SFileRec>& reachable,
                   std::vector<int>& order, std::vector<CRKBatchProcessor::SFileRec>& unreachable) const;
  bool Notify(CRKBatchProcessor::SCallbackData& data);
  bool AskOverwrite(const CRKBatchProcessor::SFileRec& file);
  bool NotCancelled();

  CRKIEManager* m_pManager = nullptr;
  CWnd* m_pParent = nullptr;
  int m_nOverwriteAnswer = eAnswerNone;
};
