#pragma once
// CRKIEPrinting: the import/export module that prints the dropped files
// with a print template file (".rkptx"): the template comes from the
// preset, or is the preset name (a print template favourite hands its file
// this way); folders and categories always print with their sub-items. The
// job goes to the program's print queue through a print task.
//
// Stored form of the preset, through CRKFile: the base's (version word
// 0x0501, module id, name, second text, 32-bit value), the module's version
// word 1, the template file's path. Both version words are skipped when read.
//
// Runs on the user-interface thread.
//
// Error rule: Run catches what it calls, logs it and answers false; Load's
// read past the end throws the stream's exception, which the manager catches.
#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKIEPrinting : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"BEA34F9F-23C7-449A-B4A4-7F8C665AF25B";

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 0x0001;

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // The template emptied; the base fields stay.
    void Reset() override;
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    bool Load(CRKFile* file) override;
    void Assign(const SMyPreset& other);
    using SPreset::Assign;

    CString templateFile;

   protected:
    SMyPreset(const SMyPreset&) = default;
  };

  CRKIEPrinting() = default;
  ~CRKIEPrinting() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  // True when the job of the template reached the print queue. A missing
  // template is said on the window (when there is one) and prints nothing.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

 private:
  CRKIEManager* m_pManager = nullptr;
  CWnd* m_pParent = nullptr;
};
