#pragma once
// The driver of the outside metadata tool: one tool process per driver in
// stay-open mode, fed requests on its standard input, each reply collected
// from its output, with a watch that replaces a tool that stopped working.
//
// Requests are argument lines, one argument a line, commands separated by
// "-execute" lines. As a request is written every "-execute" becomes
// "-echo4", a marker and "-execute" with the marker's number: numbers are the
// driver's own (a random start, then counting), so no text of a file can
// end a reply early, and a reply is complete only when its last marker has
// ended both the standard output and the error output. Windows paths on
// their own lines are written as POSIX paths (and mapped back in the reply).
// Every line is checked in the bytes the tool reads (after the mapping and
// the UTF-8 conversion): no control character, no leading blank or "#", no
// file name beginning with "-". A line that breaks the rule (a Linux name
// with a line break, a line the tool would alter) is refused, logged, and
// nothing of the request is written.
// Before a request is written, the tool's temporary copy of a file the
// request names ("<path>_exiftool_tmp") is removed when it is older than
// the tool process: a tool that died while writing left it, and the tool
// would refuse every later write of that file while it is there.
//
// One thread uses a driver at a time; the tool's output arrives on the
// threads of its process object.
#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class IXMLDOMElement;
class VXETProcess;
class VXMetabase;

class RKENGINE_API VXETWrapper {
 public:
  // Character-set slots: even for reading, odd for writing.
  enum ECharSetType {
    eCharSetExifToolRead = 0,
    eCharSetExifToolWrite = 1,
    eCharSetIPTCRead = 2,
    eCharSetIPTCWrite = 3,
    eCharSetPhotoshopRead = 4,
    eCharSetPhotoshopWrite = 5,
    eCharSetID3Read = 6,
    eCharSetID3Write = 7,
    eCharSetEXIFRead = 8,
    eCharSetEXIFWrite = 9,
    eCharSetCount = 10
  };
  // The store's character-set choices as code-page numbers.
  enum EMetabaseCodePage {
    eCodePageNone = 0,
    eCodePageDefault = 1,
    eCodePageUTF8 = 10,
    eCodePageLatin = 100,
    eCodePageLatin2 = 110,
    eCodePageCyrillic = 120,
    eCodePageGreek = 130,
    eCodePageTurkish = 140,
    eCodePageHebrew = 150,
    eCodePageArabic = 160,
    eCodePageBaltic = 170,
    eCodePageVietnam = 180,
    eCodePageThai = 190,
    eCodePageMacRoman = 500,
    eCodePageMacLatin2 = 510,
    eCodePageMacCyrillic = 520,
    eCodePageMacGreek = 530,
    eCodePageMacTurkish = 540,
    eCodePageMacRomanian = 550,
    eCodePageMacIceland = 560,
    eCodePageMacCroatian = 570
  };

  // ---- Reading metadata ----
  // One file to read; the read adds its extra files (first the temporary
  // XMP file of the read, then a ".thm" companion when one is used).
  struct RKENGINE_API SFileDef {
    enum : UINT { eSidecarOnly = 0x200 };
    std::u16string fileName;
    std::vector<std::u16string> extraFiles;
    UINT fileId = 0;
    // 0x200: when the XMP comes from the sidecar, the file itself is not read.
    UINT toolFlags = 0;
    // The caller's word, handed through into the result.
    UINT kindFlags = 0;
  };
  // One tag as the tool reported it.
  struct RKENGINE_API STagData {
    enum : UINT { eBase64 = 0x01, eNumeric = 0x02, eStructure = 0x18 };
    // The tool's table ("Exif::Main", "XMP::exif").
    std::u16string group;
    std::u16string id;
    int index = 0;
    // The element's name after its first colon, without a language suffix.
    std::u16string name;
    // Family-1 group, colon, tag name, without a language suffix.
    std::u16string elementName;
    // (printed value, raw value); the raw value is empty when the tool gave none.
    std::vector<std::pair<std::u16string, std::u16string>> values;
    std::u16string language;
    UINT flags = 0;
    // group\id\name\index, the language appended.
    std::u16string Key() const;
  };
  // The metadata read for one file.
  struct RKENGINE_API SETFileData {
    enum : UINT { eRequested = 0x40 };
    // As the caller gave it; in a companion result the name the tool reported.
    std::u16string fileName;
    std::vector<std::u16string> extraFiles;
    UINT fileId = 0;
    // The file's tool flags, with 0x40 in a result that belongs to a requested file.
    UINT toolFlags = 0;
    UINT kindFlags = 0;
    std::vector<STagData> tags;
    LONG state = 0;
  };
  // What a read tells its callback: 0 begins (a: files), 1 over (a: 1),
  // 2 every file read (a: files).
  enum ECallbackMsg { eCallbackBegin = 0, eCallbackEnd = 1, eCallbackSuccess = 2 };
  typedef bool (*PFNCALLBACK)(ECallbackMsg msg, UINT a, UINT b, LPCWSTR text, DWORD_PTR user);
  // Read flags.
  enum : UINT {
    eReadNumeric = 0x0001,
    eReadIgnoreMinorErrors = 0x0008,
    eReadExifToXMP = 0x1000,
    eReadIptcToXMP = 0x2000,
    eReadPdfToXMP = 0x8000,
  };

  // The executable's Windows path; "exiftool.exe" when null (found on PATH
  // as "exiftool").
  VXETWrapper(CTZLLogfile* pLog, LPCWSTR lpszExecutable);
  virtual ~VXETWrapper();
  VXETWrapper(const VXETWrapper&) = delete;
  VXETWrapper& operator=(const VXETWrapper&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual void OnWriteBegin(const std::u16string& strArgs);
  virtual void OnExtractBegin(const std::u16string& strArgs);
  virtual bool ProcessOpen();
  virtual void ProcessClose(bool bKill);
  // Sends one request and waits for its reply. False when the tool could not
  // be started or the request was refused, when the tool ended or hung (it
  // is closed then, and the next run starts a new one), or when the error
  // output holds "Error:" (the reply is handed out all the same).
  virtual bool ProcessRun(const std::u16string& strArgs, std::u16string& strReply, std::u16string& strErrors,
                          bool bForward);
  virtual void OnWriteProcessReady();
  // On the reader threads, under the output lock.
  virtual void OnWriteProcessStdOut(const char* pszChunk);
  virtual void OnWriteProcessStdErr(const char* pszChunk);

  // ---- Settings ----
  // Takes effect at the next start of the tool.
  void SetExecutablePathAndFileName(const std::u16string& strPath);
  const std::u16string& ExecutablePath() const { return m_strExecutable; }
  // "-" becomes "_", lower case; "en_us" is "en". False (logged, and no
  // language sent) for a text that is no language code.
  bool SetLangID(const std::u16string& strID);
  const std::u16string& LangID() const { return m_strLangID; }
  // A name that is no word (letters, digits, "_", "-") is logged and not used.
  void SetCharSet(ECharSetType eSlot, const std::u16string& strName);
  const std::u16string& CharSet(ECharSetType eSlot) const;
  static LPCWSTR MapCharacterSet(EMetabaseCodePage eCodePage);
  static LPCWSTR GetCharSetTag();
  static std::u16string GetFormattedETCharSetArg();
  // The placeholder replaced by "UTF8", then UTF-8 without a byte-order mark.
  static std::string ConvertCharSet(LPCWSTR lpszText);
  static bool IsASCIIPathName(LPCWSTR lpszPath);
  // The path unchanged: there are no short names; the line writer maps the
  // path when it writes it. Empty for a path the tool cannot be given as one
  // line: one no Windows file can have (a double quote...), or whose POSIX
  // form holds a control character (a Linux name with a line break) or is
  // not UTF-8. Callers leave such a file out; the writer refuses an empty line.
  static std::u16string GetSafePathName(LPCWSTR lpszPath);
  // Why GetSafePathName refuses the path ("it holds a control character"),
  // empty when it does not.
  static std::u16string RefusedPathReason(LPCWSTR lpszPath);
  // A text for the log: control characters written as \n, \r, \t or \xHH,
  // so that a refused name shows as one line and as it is.
  static std::u16string LoggedText(std::u16string_view text);
  // The POSIX form of a Windows path, as LoggedText writes it.
  static std::u16string LoggedPathName(std::u16string_view windowsPath);
  // Ends the tools this program started that still run (of that executable
  // when a path is given) and the tools an earlier run of this installation
  // left behind when it died: processes of this user running the tool with
  // this installation's configuration whose parent is no program of this
  // installation. Another program's tool is never touched.
  static void KillExifToolProcessess(const std::u16string& strExecutable);

  // ---- The process ----
  // The whole text, as one request or the stop text. False when a line was
  // refused (nothing written) or on an exception.
  bool WriteProcessFile(const std::u16string& strText);
  bool WriteProcessRunning() const;
  HANDLE GetProcessHandle() const;
  void OnReady();
  void ClearProcessOutput();
  std::u16string Output() const;
  const std::u16string& ErrorOutput() const { return m_strErrorOutput; }
  const std::u16string& Args() const { return m_strArgs; }
  std::u16string& ErrorOutput() { return m_strErrorOutput; }
  std::u16string& Args() { return m_strArgs; }

  // ---- Services ----
  bool Version(std::u16string& strVersion);
  // The last-write time of the tool (the link followed) and of its
  // configuration, as stored (UTC).
  bool FileDate(COleDateTime& date);
  bool ETConfigFileDate(COleDateTime& date);
  // The tool's configuration beside the executable (Windows path).
  std::u16string ConfigPath() const;

  static bool ParseDateTime(LPCWSTR lpszText, COleDateTime& result, int& nFraction, bool bToLocal,
                            bool* pbHasZone = nullptr, int* pnZoneHours = nullptr, int* pnZoneMinutes = nullptr);
  static bool ParseTime(LPCWSTR lpszText, COleDateTime& result, int& nFraction, bool bToLocal,
                        bool* pbHasZone = nullptr, int* pnZoneHours = nullptr, int* pnZoneMinutes = nullptr);
  static bool ParseTime(LPCWSTR lpszText, int& nHour, int& nMinute, int& nSecond, int& nFraction, int& nZoneHours,
                        int& nZoneMinutes, bool& bHasZone);

  // ---- Reading metadata (VXETWrapperRead.cpp) ----
  // One file; the first result, when there is one, into result.
  bool ExtractInfo(VXMetabase* store, SFileDef& file, SETFileData& result, UINT flags, PFNCALLBACK callback,
                   DWORD_PTR user);
  // Many files (the store sends at most 50) in one request; the files list
  // grows by the main files that ".thm" files bring.
  bool ExtractInfo(VXMetabase* store, std::vector<SFileDef>& files, std::vector<SETFileData>& results, UINT flags,
                   PFNCALLBACK callback, DWORD_PTR user);
  bool InnerParseFiles(VXMetabase* store, std::vector<SFileDef>& files, std::vector<SETFileData>& results,
                       bool append, UINT flags, PFNCALLBACK callback, DWORD_PTR user);
  bool ProcessOutput(VXMetabase* store, const std::u16string& reply, std::vector<SFileDef>& files,
                     std::vector<SETFileData>& results, UINT flags, PFNCALLBACK callback, DWORD_PTR user);
  // Appends one result per described file.
  bool ParseXML(const std::u16string& reply, std::vector<SETFileData>& results, UINT flags);
  // False when the tag is to be left out.
  bool GetValues(IXMLDOMElement* element, STagData& tag);
  static bool GetAttribute(IXMLDOMElement* element, LPCWSTR name, std::u16string& value);
  // The tool's tag list into the store's tag table.
  bool LoadTagInfo(VXMetabase* store);
  bool List(std::vector<std::u16string>& out, LPCWSTR group, bool writable);
  bool ListGroups(std::vector<std::u16string>& out, LONG family, bool deletable);
  bool ListExtensions(std::vector<std::u16string>& out, bool writable);
  bool ListLanguages(std::vector<std::u16string>& out);
  static void ParseList(const std::u16string& reply, std::vector<std::u16string>& out);
  // With or without its dot, in any case, blanks around it ignored.
  bool IsSupportedExtension(const std::u16string& extension, bool writable);
  // An exclusion argument the requests may carry: "--" and a tag name
  // (group prefixes with colons, the wildcards "*" and "?", a trailing
  // "#"), which the line writer reads as an option without a value.
  static bool IsExclusionArgument(const std::u16string& text);

  // ---- Writing metadata (VXETWrapperWrite.cpp) ----
  // The argument lines of one write, collected by a caller. Values pass
  // through CleanValue, so one value is always one line and reaches the file
  // as given. Tag names and languages that do not have the tool's forms are
  // refused: the command is left out and noted (Refused), and Write reports
  // the file as failed.
  class RKENGINE_API Writer {
   public:
    // A time-zone offset.
    struct RKENGINE_API STimeZone {
      STimeZone() = default;
      STimeZone(UINT hours, UINT minutes, bool positive, bool utc)
          : bUTC(utc), bPositive(positive), nHours(hours), nMinutes(minutes) {}
      // "Z" for UTC, else "+hh:mm" or "-hh:mm".
      std::u16string ToString() const;
      // The system's zone now (daylight time included); zero gives UTC.
      void SetFromCurrentTZ();
      bool bUTC = false;
      bool bPositive = false;
      UINT nHours = 0;
      UINT nMinutes = 0;
    };
    struct RKENGINE_API SGPSCoordinates {
      double dLatitude = 0;
      std::u16string strLatitudeRef;
      double dLongitude = 0;
      std::u16string strLongitudeRef;
      // Metres; negative below sea level.
      double dAltitude = 0;
    };
    enum EDateTimeTag : int {
      eEXIFDateTimeOriginal = 0,
      eEXIFCreateDate = 1,
      eEXIFModifyDate = 2,
      eXMPDateTimeOriginal = 3,
      eXMPDateTimeDigitized = 4,
      eXMPModifyDate = 5,
      eDateTimeOriginal = 6,
      eCreateDate = 7,
      eModifyDate = 8,
    };

    Writer(VXETWrapper* owner, UINT flags);
    Writer(const Writer&) = default;
    Writer& operator=(const Writer&) = default;
    virtual ~Writer() = default;

    // ---- Virtual operations, in slot order ----
    // "&" first, then double quotes and every control character (line
    // breaks, tabs...) become character references; a leading blank becomes
    // "&#x20;" (the tool's argument reader would drop it).
    virtual void CleanValue(std::u16string& value);
    // Puts "-sep" and the separator in front unless write flag 0x02 is set.
    virtual bool PrepareWrite(VXETWrapper* driver, ULONG writeFlags);

    void Reset();
    bool IsEmpty() const { return m_commands.empty(); }
    void SetSep(LPCWSTR separator);
    const std::u16string& GetSep() const { return m_strSeparator; }
    UINT GetFlags() const { return m_nFlags; }
    void SetFlags(UINT flags) { m_nFlags = flags; }
    // Appends the text as it is (no cleaning, no check) with a line break.
    void AddCommand(LPCWSTR text);
    // A null value deletes the tag.
    void Set(LPCWSTR tag, LPCWSTR value, LPCWSTR lang);
    void AddListItem(LPCWSTR tag, LPCWSTR value, LPCWSTR lang, bool assign);
    void RemoveListItem(LPCWSTR tag, LPCWSTR value, LPCWSTR lang);
    void ReplaceListItem(LPCWSTR tag, LPCWSTR oldValue, LPCWSTR newValue, LPCWSTR lang);
    void RemoveTag(LPCWSTR tag);
    void RemoveGroup(LPCWSTR group);
    void RemoveAll();
    void SetDateTime(LPCWSTR tag, LPCWSTR text);
    void SetDateTime(EDateTimeTag kind, LPCWSTR text);
    // subSeconds -1: none.
    void SetDateTime(LPCWSTR tag, const COleDateTime& date, LONG subSeconds, const STimeZone* zone);
    void SetDateTime(EDateTimeTag kind, const COleDateTime& date, LONG subSeconds, const STimeZone* zone);
    void SetGPSCoordinates(const SGPSCoordinates& coordinates);

    const std::vector<std::u16string>& Commands() const { return m_commands; }
    // The tag names and languages refused since the last Reset.
    const std::vector<std::u16string>& Refused() const { return m_refused; }
    // The tool's tag-name form: colon-separated group prefixes and the name,
    // each of letters, digits, "-" and "_" (not beginning with "-"), an
    // optional trailing "#".
    static bool IsToolTagName(const std::u16string& name);
    // Letters, digits and "-".
    static bool IsLanguageTag(const std::u16string& lang);
    // The tags a kind stands for; none for another value.
    static std::vector<std::u16string> DateTimeTags(EDateTimeTag kind);

   protected:
    // "-tag[-lang]<op>value" after the checks; false when refused.
    bool AddTagCommand(LPCWSTR tag, LPCWSTR lang, const char16_t* op, const std::u16string* value);

    UINT m_nFlags;
    std::u16string m_strSeparator;
    std::vector<std::u16string> m_commands;
    VXETWrapper* m_pOwner;
    std::vector<std::u16string> m_refused;
  };

  // The file of one write. Flag 0x02: no synchronisation command for the file.
  struct RKENGINE_API SFileNamePair {
    enum : UINT { eNoSync = 0x02 };
    UINT nFileId = 0;
    UINT nFlags = 0;
    std::u16string strFileName;
    // The XMP sidecar.
    std::u16string strWBFileName;
  };
  // The tool's verdict on one file: 0 nothing reported, 1 warning, 2 error.
  struct RKENGINE_API SResult {
    enum EKind : int { eNone = 0, eWarning = 1, eError = 2 };
    std::u16string strMessage;
    int nKind = eNone;
  };
  using CResultMap = std::map<std::u16string, SResult>;
  // Write flags.
  enum EWriteFlags : ULONG {
    eWriteInPlace = 0x1,
    eWriteNoSep = 0x2,
    eWriteSyncNoSource = 0x4,
    eWriteIgnoreMinor = 0x8,
    eWriteQuiet = 0x10,
    eWriteStampXMP = 0x20,
    eWriteNoMWG = 0x40,
    eWriteKeepFileDate = 0x80,
    eWriteSyncIPTC = 0x1000,
    eWriteSyncEXIF = 0x2000,
    eWriteSyncGPS = 0x4000,
    eWriteSyncPDF = 0x8000,
    eWriteIPTCToXMP = 0x10000,
    eWriteEXIFToXMP = 0x20000,
    eWriteGPSToXMP = 0x40000,
    eWritePDFToXMP = 0x80000,
    eWriteVerbose = 0x100000,
    eWriteNoSync = 0x200000,
  };

  // One request for the file: the XMP sidecar, the file, the copy of XMP
  // into the file's other metadata. The request text when asked.
  bool Write(VXMetabase* store, const SFileNamePair& file, Writer& writer, CResultMap& results, ULONG flags,
             std::u16string* request);
  static void ParseResult(const std::u16string& errors, CResultMap& results);
  bool CreateXMPSidecarFile(const std::u16string& fileName, ULONG flags, const std::u16string* sidecar);
  bool Copy(const std::u16string& source, const std::u16string& target, const std::u16string& tags, bool keep,
            bool noSource);
  bool InnerCopy(const std::u16string& source, const std::u16string& target, const std::u16string& tags, bool keep,
                 const std::u16string* extra, bool noSource);
  // The request as given; the reply is discarded.
  bool Run(const std::u16string& args);
  bool Remove(const std::u16string& file, const std::u16string* keep);
  // The executable's folder with "arg_files\".
  std::u16string ArgFilesFolder() const;
  // The program as XMP names the tool that wrote a file: "Quelltar Orvida 5.8.0.3 (Windows)".
  static std::u16string CreatorTool();
  // The lines that end a command copying XMP into EXIF with "xmp2exif.args":
  // the EXIF time-zone tags (OffsetTime*) stay as the target holds them.
  // They copy from the target itself, so nothing may follow them in the
  // command but the target's name.
  static std::u16string KeepExifTimeZonesArgs();

  // The hang watch's timing (the design's values by default).
  void SetHangWatchForTesting(DWORD dwPollMs, DWORD dwIdleLimitMs, DWORD dwProgressCheckMs, DWORD dwOutputWindowMs);

 protected:
  friend class VXETProcess;

  CTZLLogfile* m_pLog;
  std::u16string m_strExecutable;
  std::u16string m_strVersion;
  std::u16string m_strTempFolder;
  std::u16string m_strErrorOutput;
  std::u16string m_strArgs;
  std::u16string m_strLangID;
  std::vector<std::u16string> m_readableExtensions;
  std::vector<std::u16string> m_writableExtensions;
  std::u16string m_charSets[eCharSetCount];
  UINT m_nCodePage;
  VXETProcess* m_pProcess;
  VXCriticalSection m_csOutput;
  VXCriticalSection m_csOpen;
  std::atomic<bool> m_bReplyComplete;
  // Set with reply complete, so that a run returns as soon as its reply is
  // in rather than at the next poll.
  HANDLE m_hReplyEvent = nullptr;
  void SetReplyComplete(bool bComplete);
  std::atomic<ULONGLONG> m_nLastActivity;

  // The hang watch: poll intervals, idle limit, progress check interval,
  // the window within which output counts as progress.
  DWORD m_dwPollMs = 100;
  DWORD m_dwPollListxMs = 1000;
  DWORD m_dwIdleLimitMs = 120000;
  DWORD m_dwProgressCheckMs = 10000;
  DWORD m_dwOutputWindowMs = 30000;

  // The next marker number (random start per driver).
  ULONGLONG m_nNextMarker;

 private:
  void LogError(const char16_t* text, int line) const;
  void RemoveLeftoverTemporaries(const std::vector<std::pair<std::string, std::u16string>>& paths) const;
  struct SHangWatch;
  void CheckProgress(SHangWatch& watch) const;
};
