#pragma once
// CRKIEEMail: the import/export module that sends files by mail. Its preset
// names a mail account (empty or unknown: the user's mail program), holds a
// mail template (recipients, subject, body, stationery file, the HTML and
// zip options) and may name an image export preset, with which the pictures
// are converted first and the converted files attached; otherwise the files
// themselves, or the files related to them for mailing (relation verb 16),
// are attached. Subject and body are expanded with the variables of the
// engine, the application and the e-mail context.
//
// Stored form of the preset, through CRKFile: the base's (version word
// 0x0501, module id, name, description, flags word), the module's version
// word 0x0001, the mail as VXEmail::SMail::Store writes it, the account
// name, the image export preset's name. Both version words are skipped when
// read.
//
// A run converts into a new private folder of its own in the user's
// temporary folder, so no file kept there is overwritten, and removes that
// folder with everything in it at its end, whatever the outcome. Each
// attached file's history gets its "e-mailed" entry only once the mail has
// gone out. Line breaks a variable brings into the subject become blanks
// in the mail's header (the SMTP kit's rule), so no value adds a header line.
//
// The module lives as long as the manager; the per-run state (manager) is
// set by Run and cleared at its end. The GUI thread only.
//
// Error rule: Run catches what it calls, logs it with the source line,
// removes its temporary files, ends the progress display and answers false;
// nothing else throws but the stream's read past the end in Load, which the
// manager catches.
#include <vector>

#include "base/VXEmail.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKIEManager;
class CWnd;

class CRKIEEMail : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"1EB0B2F6-54F3-4326-BE13-FA7CAB0C1FB6";
  static constexpr DWORD kSendTimeout = 30000;

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 0x0001;

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // Account, mail and image export preset emptied; the base fields stay.
    void Reset() override;
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    bool Load(CRKFile* file) override;
    void Assign(const SMyPreset& other);
    using SPreset::Assign;
    // The module's own settings: account and image export preset names
    // exactly, the mail by its own equality.
    bool SameSettings(const SMyPreset& other) const;

    CString AccountName;
    VXEmail::SMail Mail;
    CString BatchPreset;

   protected:
    SMyPreset(const SMyPreset&) = default;
  };

  CRKIEEMail() = default;
  ~CRKIEEMail() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  // False when it could not start (no preset: see the .cpp), or when the
  // conversion or the sending failed; true otherwise, a cancel before
  // sending included.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  // The files converted with the image export preset the e-mail preset
  // names into the folder, each result added to the mail's attachments and
  // to the list; true when the conversion succeeded (also when no image
  // export preset of the name exists: nothing is converted then).
  bool RunBatchProcessor(const std::vector<UINT>& fileIds, const SMyPreset& preset, VXEmail::SMail& mail,
                         CWnd* parent, const CString& folder, std::vector<CString>& tempFiles);
  // The processor's callback; the user value is the token of the run.
  static bool OnBatchNotify(CRKBatchProcessor::SCallbackData* data);

  // The folder of its own the last run in this process made for its
  // converted pictures (empty before any): a test checks that it is gone.
  static CString LastRunFolderForTesting();

 private:
  bool Send(const SMyPreset& preset, CWnd* parent, const std::vector<UINT>& fileIds, const CString& tempFolder);
  void ExpandVariables(const SMyPreset& preset, const std::vector<UINT>& fileIds, VXEmail::SMail& mail) const;
  // The files attached as they are; the ids of those attached.
  std::vector<UINT> AttachFiles(const std::vector<UINT>& fileIds, VXEmail::SMail& mail) const;
  bool Notify(const CRKBatchProcessor::SCallbackData& data);

  CRKIEManager* m_pManager = nullptr;
};
