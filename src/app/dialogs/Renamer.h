#pragma once
// CRenamer's preset records: the operations and presets of the batch
// renamer and their stored form, one file value of the settings store under
// "renamer.presets" for the current user on any machine. Running a preset
// over files, the renamer's dialogs and its options live with the renamer
// itself; whatever reads or writes presets keeps the fields described here.
//
// Stored form, written through CRKFile (integers little-endian, strings as
// the marker 0xFFFFFFFF, the UTF-16 length and the code units): the list
// version 1 (16 bits, never checked), the preset count (32 bits), then each
// preset: its version 1 (never checked), id, name, sort definition, the
// operation count and its operations. An operation: version 2, id, type,
// flags, text, second text, first and second number and, from version 2
// on, the relation definition.
//
// Error rule: the record operations answer bool and let the stream's
// exceptions pass; the list operations catch them, log them as errors and
// answer false. Every count read from a stream is checked against the bytes
// left before anything is reserved for it, so a damaged count fails like a
// list cut short: the presets read whole before the failure stay, in stored
// order, the one being read is dropped. The presets are used on the
// user-interface thread only.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class CWnd;

class CRenamer {
 public:
  static constexpr const char16_t* kPresetsKey = u"renamer.presets";

  struct SOperation {
    // Types the records carry; any other type is kept as read.
    enum EType : int {
      eTypeOriginalName = 1000,
      eTypeFirstDigits = 1010,
      eTypeText = 10,
      eTypeProjectCode = 20,
      eTypeSequence = 5000,
      eTypeListPosition = 5010,
      eTypeUniqueNumber = 5020,
      eTypeGuid = 5030,
      eTypeRemove = 100,
      eTypeReplace = 110,
      eTypeKeepPart = 120,
      eTypeKeepPartFromEnd = 121,
      eTypeUpperName = 200,
      eTypeLowerName = 210,
      eTypeUpperExtension = 250,
      eTypeLowerExtension = 260,
      eTypeRemoveLeadingDigits = 300,
      eTypeRemoveTrailingDigits = 310,
      eTypeRemoveDigits = 320,
      eTypeMove = 10000,
      eTypeCopy = 10010,
    };
    // Bits of dwFlags; the others are kept as read.
    enum : DWORD {
      eFlagRegex = 0x1,
      eFlagRegexCase = 0x2,
      eFlagAddFolderPath = 0x4,
      eFlagAddTargetFolder = 0x8,
      eFlagRelateFileMaster = 0x400,
      eFlagRelateCopyMaster = 0x800,
    };
    static constexpr WORD kVersion = 2;

    explicit SOperation(int type = 0) : nType(type) {}

    // Writes the record with version 2; true.
    bool Store(CRKFile* stream) const;
    // Reads a record; below version 2 it has no relation definition, which
    // is then 0. True.
    bool Load(CRKFile* stream);

    CString strID;
    int nType = 0;
    DWORD dwFlags = 0;
    CString strText;
    CString strText2;
    int nNumber1 = 0;
    int nNumber2 = 0;
    DWORD dwRelationDef = 0;
  };

  struct SPreset {
    static constexpr WORD kVersion = 1;

    // Stops at the first operation whose Store fails and answers false.
    bool Store(CRKFile* stream) const;
    // Replaces the operation list with the stored one; stops at the first
    // operation whose Load fails and answers false.
    bool Load(CRKFile* stream);

    CString strID;
    CString strName;
    CString strSortDef;
    std::vector<SOperation> operations;
  };

  static constexpr WORD kListVersion = 1;
  static constexpr const char16_t* kGlobalsKey = u"renamer.globals";
  static constexpr WORD kGlobalsVersion = 1;

  // One file of a run, in the caller's order; the renamer fills the rest.
  struct SFileRec {
    // Set by the renamer task: the file has no location in the catalogue.
    static constexpr int kStatusNoLocation = 100;

    SFileRec() { Reset(0); }
    // Everything empty or 0 but the file id, the insert position (-1) and
    // the unique number's separator (on).
    void Reset(UINT fileId);

    UINT nFileId = 0;
    CString strPath;
    int nStatus = 0;
    CString strNewName;
    std::vector<CString> copies;
    UINT nCopyId = 0;
    int nInsertPos = -1;
    int nUniqueWidth = 0;
    bool bUniqueSeparator = true;
    DWORD dwCopyFlags = 0;
    DWORD dwCopyRelationDef = 0;
    DWORD dwMoveFlags = 0;
    DWORD dwMoveRelationDef = 0;
    bool bCollision = false;
  };

  CRenamer() = default;
  // The engine and window the renamer runs with (not owned).
  CRenamer(CRKEngine5* pEngine, CWnd* pParent) : m_pEngine(pEngine), m_pParent(pParent) {}

  // The global options through the settings store; Load answers false and
  // keeps the defaults when there is no value or it cannot be read.
  bool LoadGlobals();
  bool StoreGlobals() const;
  // A copy of the preset of that name (compared without case); false when none.
  bool GetPreset(const CString& strName, SPreset& preset) const;

  __int64 SequenceStart() const { return m_nSequenceStart; }
  __int64 SequenceStep() const { return m_nSequenceStep; }
  void SetSequence(__int64 nStart, __int64 nStep) {
    m_nSequenceStart = nStart;
    m_nSequenceStep = nStep;
  }

  // The list on a stream. Load empties the list first and sorts it by name
  // in the user's collation when the whole list was read.
  bool StorePresets(CRKFile* stream) const;
  bool LoadPresets(CRKFile* stream);
  // The round trip through the settings store. Load answers false and keeps
  // the list when the value does not exist.
  bool StorePresets() const;
  bool LoadPresets();

  std::vector<SPreset>& Presets() { return m_presets; }
  const std::vector<SPreset>& Presets() const { return m_presets; }

 private:
  bool ReadPresets(CRKFile* stream);
  std::vector<SPreset> m_presets;
  CRKEngine5* m_pEngine = nullptr;
  CWnd* m_pParent = nullptr;
  __int64 m_nSequenceStart = 1;
  __int64 m_nSequenceStep = 1;
};
