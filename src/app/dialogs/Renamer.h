#pragma once
// CRenamer: the batch renamer of the main program, made on the stack by
// each way of renaming (the renamer dialogs, the renamer task, favourites,
// scripts): it loads the global counter and its step and the rename
// presets, finds a preset by its id, runs it and stores both again. It owns
// a variable context with the engine's, the application's and the
// renamer's contexts for as long as it lives; engine and parent window are
// the caller's. Used on the user-interface thread only.
//
// Stored form, written through CRKFile (integers little-endian, strings as
// the marker 0xFFFFFFFF, the UTF-16 length and the code units), values of
// the settings store for the current user on any machine:
// - "renamer.presets": the list version 1 (16 bits, never checked), the
//   preset count (32 bits), then each preset: its version 1 (never
//   checked), id, name, sort definition, the operation count and its
//   operations. An operation: version 2, id, type, flags, text, second
//   text, first and second number and, from version 2 on, the relation
//   definition.
// - "renamer.globals": version 1 (never checked), counter and step (64 bits each).
//
// Error rule: the record operations answer bool and let the stream's
// exceptions pass; the renamer's own loads and stores catch every
// exception, log it as an error with the source file and line and answer
// false. Every count read from a stream is checked against the bytes left
// before anything is reserved for it, so a damaged count fails like a list
// cut short: the presets read whole before the failure stay, in stored
// order, the one being read is dropped. The stored bytes of such a list are
// kept aside under "renamer.presets.unreadable" by the renamer's first
// store, before the partial list replaces them.
#include <memory>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFavorite;
class CRKFavoriteSet;
class CRKFile;
class CRKProgressDialog;
class CRKVarContext;
class CWnd;

class CRenamer {
 public:
  static constexpr const char16_t* kPresetsKey = u"renamer.presets";
  // Where the bytes of a presets value that could not be read are kept.
  static constexpr const char16_t* kUnreadablePresetsKey = u"renamer.presets.unreadable";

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
      // The file's date and time through a strftime picture each.
      eTypeDateYYMMDD = 2000,
      eTypeDateYY_MM_DD = 2001,
      eTypeDateYYYYMMDD = 2010,
      eTypeDateYYYY_MM_DD = 2011,
      eTypeDateDDMMYY = 2020,
      eTypeDateDD_MM_YY = 2021,
      eTypeDateDDMMYYYY = 2030,
      eTypeDateDD_MM_YYYY = 2031,
      eTypeDateYear2 = 2040,
      eTypeDateYear = 2050,
      eTypeDateMonth = 2060,
      eTypeDateDay = 2070,
      eTypeTimeHH_MM_SS = 2200,
      eTypeTimeHour = 2210,
      eTypeTimeHour12 = 2220,
      eTypeTimeMinute = 2230,
      eTypeTimeSecond = 2240,
      // The sub-seconds of the metadata's date; it makes the run take the
      // date from the metadata.
      eTypeSubSeconds = 2250,
      eTypeTimeAmPm = 2260,
      eTypeMonthShort = 3000,
      eTypeMonthLong = 3010,
      eTypeDayShort = 3020,
      eTypeDayLong = 3030,
      eTypeIsoWeek = 3040,
      eTypeQuarter = 3050,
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

    // A new id (a GUID in upper case without braces; empty when none could
    // be made), no name, no sort definition, no operations; with defaults
    // the old file name followed by the unique number after a "-".
    void Reset(bool defaults);
    // One of the operations asks for a project code (type 20).
    bool HasProjectCode() const;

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

  // One file of a run, in the caller's order: the caller gives the file id
  // and the old path, the run fills the rest.
  struct SFileRec {
    // Statuses; only 10 and 20 take part in the later phases.
    static constexpr int kStatusNewName = 10;
    static constexpr int kStatusNewNameNumbered = 20;
    // Not in the catalogue (id 0, or the engine does not find it).
    static constexpr int kStatusNoLocation = 100;
    // The variable parser could not expand a name, a folder or a new path,
    // or a regular expression does not compile.
    static constexpr int kStatusNotExpanded = 110;
    static constexpr int kStatusRenameFailed = 120;
    static constexpr int kStatusCopyFailed = 130;
    static constexpr int kStatusFolderFailed = 140;
    static constexpr int kStatusNoUniqueName = 150;
    // The new name is empty, "." or ".." (IsEmptyName).
    static constexpr int kStatusEmptyName = 151;
    static constexpr int kStatusCopyExists = 160;
    // A buddy file of a file of the list: it follows its master file.
    static constexpr int kStatusBuddy = 200;

    SFileRec() { Reset(0); }
    // The file id; everything else empty or 0, the old path included, but
    // the insert position (-1) and the unique width (1).
    void Reset(UINT fileId);
    // The run's own reset: the file id and the old path stay, the status is
    // 10 for a file id and 100 for none, the spare number stays.
    void ResetForRun();
    bool TakesPart() const { return nStatus == kStatusNewName || nStatus == kStatusNewNameNumbered; }

    UINT nFileId = 0;
    CString strPath;
    int nStatus = 0;
    // The new full path.
    CString strNewName;
    std::vector<CString> copies;
    UINT nCopyId = 0;
    // Neither read nor written by the run.
    int nSpare = 0;
    // Where a unique number goes into the new name; -1: the preset has no
    // unique-number operation.
    int nInsertPos = -1;
    // The unique number's least digits and the text before it.
    int nUniqueWidth = 1;
    CString strUniquePrefix;
    DWORD dwCopyFlags = 0;
    DWORD dwCopyRelationDef = 0;
    DWORD dwMoveFlags = 0;
    DWORD dwMoveRelationDef = 0;
    bool bCollision = false;
  };

  // What the progress callback is given: the phase (1 names, 2 move
  // folders, 3 collisions and unique numbers, 4 file operations), the
  // caller's value, the record just done (null at the start and end of a
  // phase) and the percent done. The callback's false cancels the run.
  struct SCallbackData {
    int nPhase = 0;
    DWORD_PTR dwCallerValue = 0;
    const SFileRec* pRecord = nullptr;
    UINT nPercent = 0;
  };
  typedef bool (*PFNRENAMECALLBACK)(const SCallbackData* data);

  // Counter and step 1, no presets, and a variable context for the engine
  // with the engine's, the application's and the renamer's contexts.
  explicit CRenamer(CRKEngine5* pEngine = nullptr, CWnd* pParent = nullptr);
  virtual ~CRenamer();
  CRenamer(const CRenamer&) = delete;
  CRenamer& operator=(const CRenamer&) = delete;

  // The global counter and step on a stream and through the settings
  // store. A load that fails (no value, or too short) keeps both.
  bool LoadGlobals(CRKFile* stream);
  bool StoreGlobals(CRKFile* stream) const;
  bool LoadGlobals();
  bool StoreGlobals() const;
  // A copy of the first preset whose id is the text, compared exactly;
  // false when none has it (an empty text names no preset).
  bool GetPreset(const CString& strID, SPreset& preset) const;
  // The check StorePresets hands to the engine's favourite validation
  // (value: the renamer): a rename-preset favourite stays only while its
  // first text is the id of one of the renamer's presets; every other
  // kind stays, and so does everything when no renamer is given.
  static bool IsFavoriteValid(const CRKFavoriteSet* set, const CRKFavorite* favorite, DWORD_PTR value);

  // The window the file operations show their questions over.
  void SetParentWindow(CWnd* pParent) { m_pParent = pParent; }
  // The variables of the renamer's templates.
  CRKVarContext* GetVarContext() const { return m_varContext.get(); }
  // The renamer's variables come from the context given from now on.
  void SetVarContextForTesting(std::unique_ptr<CRKVarContext> context);

  // Applies the preset to the files (RenamerRun.cpp): sorts them by the
  // preset's sort definition, resets them, marks buddy files, builds the
  // new name of every other catalogued file, applies the move folders,
  // numbers colliding names and builds the copy destinations; a real run
  // then copies, renames and moves the files in one transaction. In a
  // preview the counter, the application's variables, the disk and the
  // catalogue stay as they were. The callback (may be null) hears the start
  // and end of each phase and every tenth record; the progress dialog (may
  // be null) is the one the file operations report into. True when the run
  // went to its end; false when the callback cancelled it, the transaction
  // could not begin or an exception ended it (logged). After a real run the
  // counter holds the next value, also after a cancel; after an exception
  // before the file operations it keeps its value. An exception among the
  // file operations ends them as a cancel does: what was done on disk is
  // committed, so that the catalogue keeps up with the disk.
  bool RunRename(const SPreset& preset, std::vector<SFileRec>& files, bool bPreview, PFNRENAMECALLBACK pfnCallback,
                 DWORD_PTR dwCallerValue, CRKProgressDialog* pProgress);
  // Every character below 32 and each of " * / : < > ? \ | becomes "_".
  static CString MakeValidFileName(const CString& strName);
  // A name (no folder, no extension) that, trimmed of white space, is
  // empty, "." or "..": it would name no file, or the folder or its parent.
  static bool IsEmptyName(const CString& strName);
  // Makes the folder (a path with or without its backslash) on disk with
  // every missing parent; with flag 4 (eFlagAddFolderPath) every folder of
  // the path from the top down that the catalogue lacks is added to it,
  // with flag 8 (eFlagAddTargetFolder) only the folder itself. False when
  // the folder cannot be made or an add fails.
  bool PrepareTargetFolder(const CString& strFolder, DWORD dwFlags) const;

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
  // the list when the value does not exist. Store keeps aside the value a
  // load of this renamer could not read (once; refused when that fails),
  // then, when the store took the list, removes the favourites of presets
  // that are gone; either way it sends application event 53 at once.
  bool StorePresets();
  bool LoadPresets();

  std::vector<SPreset>& Presets() { return m_presets; }
  const std::vector<SPreset>& Presets() const { return m_presets; }

 private:
  // Runs a load or store: whatever it throws is logged as an error with
  // the caller's line and file and answers false.
  template <typename Body>
  static bool Guarded(int line, const char16_t* file, Body&& body) {
    try {
      return body();
    } catch (...) {
      LogCurrentException(line, file);
    }
    return false;
  }
  static void LogCurrentException(int line, const char16_t* file);

  // One run of RunRename with its steps (RenamerRun.cpp).
  class CRun;
  // The files in the order of the preset's sort definition, each id taking
  // its record; false, the order kept, without a definition of that name or
  // when the sort fails.
  bool SortFiles(const SPreset& preset, std::vector<SFileRec>& files) const;

  bool ReadPresets(CRKFile* stream);
  const SPreset* FindPreset(const CString& strID) const;
  bool WritePresets();
  // False when damaged bytes are waiting and could not be kept.
  bool KeepUnreadablePresets();
  void ValidateFavorites();

  std::vector<SPreset> m_presets;
  CRKEngine5* m_pEngine = nullptr;
  CWnd* m_pParent = nullptr;
  std::unique_ptr<CRKVarContext> m_varContext;
  __int64 m_nSequenceStart = 1;
  __int64 m_nSequenceStep = 1;
  // The bytes of the presets value the last load could not read, waiting
  // for the first store; a renamer keeps at most one such value aside.
  std::vector<BYTE> m_unreadablePresets;
  bool m_bUnreadableWaiting = false;
  bool m_bUnreadableHandled = false;
};
