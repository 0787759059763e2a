#pragma once
// CRKIETextExport: the import/export module that writes one record per file
// into a text file: delimited text (UTF-8 or UTF-16LE, each with its
// byte-order mark), XML or JSON. The preset's fields text names the values:
// one field per line, each a template that the variable parser expands for
// the file; the output path is a template too, expanded once per run.
//
// Stored form of the preset, through CRKFile: the base's (version word
// 0x0501, module id, name, second text, 32-bit value), the module's version
// word 5, the file name, the options (32-bit), the format (32-bit), the
// field and record separators, the fields text and the sort definition's
// name. The module's version word decides the quoting bit when read: below
// 4 it is set, above 4 cleared, 4 keeps what was stored.
//
// The output never replaces the target half written: the whole document is
// made in memory and written aside in the target's folder, then moved over
// it, so a cancel, a failed write or a full disk leaves an older file of
// that name as it was, and no temporary file.
//
// A value never breaks its record: with quoting off the separators (as the
// reader sees them, "{cr}" as CR) become "_" in values, and so do a value's
// own CR and LF when the record separator holds a line break; with quoting
// on every value is quoted instead and left whole. XML element names are
// the field names with each character an XML name cannot hold made "_";
// JSON keys are the field names as they are.
//
// Runs on the user-interface thread; the per-run state (manager, file ids,
// output path) belongs to the current run.
//
// Error rule: Run and the exports catch what they call, log it with the
// source line and answer false; Load's read past the end throws the
// stream's exception, which the manager catches.
#include <utility>
#include <vector>

#include "src/app/importexport/RKImportExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKIEManager;
class CRKVarContext;
class CWnd;

class CRKIETextExport : public CRKImportExport {
 public:
  static constexpr const char16_t* kModuleId = u"02982B5C-9D97-4847-989B-8795CB963D84";
  enum EFormat : int { eFormatTextUTF8 = 10, eFormatTextUTF16 = 20, eFormatXML = 30, eFormatJSON = 40 };

  struct SMyPreset : public SPreset {
    static constexpr WORD kModuleVersion = 5;
    enum EOptions : DWORD { eHeaderLine = 0x1, eSubItems = 0x2, eQuoteValues = 0x4 };

    SMyPreset() = default;
    ~SMyPreset() override = default;

    // Every own field but the sort definition to its default; the base fields stay.
    void Reset() override;
    SPreset* Clone() const override;
    bool Store(CRKFile* file) const override;
    bool Load(CRKFile* file) override;
    void Assign(const SMyPreset& other);
    using SPreset::Assign;
    // The own fields, texts compared with case; the base fields are not compared.
    bool IsEqual(const SMyPreset& other) const;

    CString fileName;
    DWORD options = 0;
    int format = eFormatTextUTF8;
    // "{cr}", "{lf}" and "{tab}" stand for CR, LF and TAB.
    CString fieldSeparator = u";";
    CString recordSeparator = u"{cr}{lf}";
    CString fields = u"{File.FullName}";
    // An engine sort definition's name; empty keeps the collected order.
    CString sortDefinition;

    // The version word the record was read with (kModuleVersion when made here).
    WORD LoadedVersion() const { return m_loadedVersion; }

   protected:
    SMyPreset(const SMyPreset&) = default;

   private:
    WORD m_loadedVersion = kModuleVersion;
  };

  // A field: its name and its template.
  using Field = std::pair<CString, CString>;
  using FieldList = std::vector<Field>;

  CRKIETextExport() = default;
  ~CRKIETextExport() override;

  bool GetInfo() override;
  SPreset* CreatePreset() override;
  // The context's files (with sub-items when the preset asks) are written.
  // Without a preset the option dialog asks first (CDlgImpExpTextExport)
  // and the run takes the default preset it stored. With a window the
  // completion message offers to show the file in the desktop's file manager.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  // The fields of the fields text, named (a name of letters, digits,
  // blanks, "-" and "_", then ":") or unnamed ("F1", "F2" ... in order); a
  // name made a field name: "x" before a leading "XML" (any case) when
  // xmlNames, "F" before a first character that is no letter, every later
  // character but letters, digits, blanks and "_" made "_". True when at
  // least one field results.
  static bool ParseFields(const CString& text, FieldList& fields, bool xmlNames);
  // The field name as an XML element name: every character an XML name
  // cannot hold (blanks included) made "_".
  static CString MakeXMLName(const CString& name);
  // "{cr}", "{lf}" and "{tab}" as the characters they stand for.
  static CString DecodeSeparator(const CString& separator);

  // The exports of a run, on the files set by SetFileIds. True when the
  // file took the target's place.
  bool ExportText(CWnd* parent, const SMyPreset& preset);
  bool ExportXML(CWnd* parent, const SMyPreset& preset);
  bool ExportJSON(CWnd* parent, const SMyPreset& preset);

  void SetFileIds(std::vector<UINT> fileIds) { m_fileIds = std::move(fileIds); }
  void SetManager(CRKIEManager* manager) { m_pManager = manager; }
  // The expanded output path of the last export.
  const CString& OutputPath() const { return m_outputPath; }

 private:
  // The output path expanded, the fields parsed and the files sorted; false
  // (with the log entry and, with a window, the message) when no field results.
  bool Prepare(CWnd* parent, const SMyPreset& preset, CRKVarContext& variables, FieldList& fields, bool xmlNames,
               const char16_t* what);
  void SortFiles(const SMyPreset& preset);
  // Progress after the record of file index; true when the run was cancelled.
  bool StepCancelled(size_t index);
  void Failed(CWnd* parent, int line);
  void ShowCompleted(CWnd* parent) const;

  CRKIEManager* m_pManager = nullptr;
  std::vector<UINT> m_fileIds;
  CString m_outputPath;
};
