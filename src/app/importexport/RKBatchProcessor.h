#pragma once
// CRKBatchProcessor: the batch image processor of the image export and the
// e-mail module: the options record of one run (SData) with its text and
// picture overlays, their defaults, comparison, copies and stored form, and
// the conversion of the record's lengths between units and into pixels; the
// run itself (Process), which names, loads, resizes, draws and saves each
// file and catalogues what it wrote.
//
// Lengths are 32-bit floats in the record's unit (Unit): 1 pixels, 10
// centimetres, 20 inches, 30 millimetres; the record's resolution is per
// inch unless ResolutionPerCm is 1. They are computed in floats; the
// processor truncates them to whole pixels where it needs pixels.
//
// Stored form, through CRKFile (scalars little-endian at their width, texts
// as the marker 0xFFFFFFFF, the UTF-16 length and the code units, lists of
// numbers as a 32-bit count and the numbers): each record opens with its
// version word (SData 3, STextOverlay 3, SImageOverlay 1) and is read back
// from every older version this program wrote.
//
// Error rule: Store answers the stream's result (false when a write
// failed); Load answers false for a stream that ends inside the record, a
// version newer than this program writes and a list count larger than the
// bytes left, and then leaves the record as it was. Neither throws, so a
// damaged preset is dropped by its caller rather than run at a garbage size.
// The records are values, used by one thread at a time.
//
// The drawing steps (RKBatchProcessorCanvas.cpp, RKBatchProcessorOverlays.cpp)
// work on the picture of the file being exported: the canvas it is placed
// on, its border, the picture, QR-code and text overlays and its burnt-in
// annotations. They run on the user-interface thread (the markup engine's);
// failures are logged and answered with false, the picture left as far as
// it was drawn; nothing throws. Templates are expanded with the processor's
// variable context, whose current file the run sets; what a variable puts
// into a text overlay is escaped for the markup.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "imaging/VXPIPEffectQueue.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class CWnd;
class CMarkupHelper;
class CRKEngine5;
class CRKFile;
class CRKVarContext;
class VXETWrapper;
class VXPIP;


class CRKBatchProcessor {
 public:
  // The units of the record's lengths.
  enum EUnit : int { eUnitPixels = 1, eUnitCentimeters = 10, eUnitInches = 20, eUnitMillimeters = 30 };

  // The placement bits of CanvasAlign, ShadowAlign and the overlays'
  // alignments: one horizontal and one vertical part. 0x802 is centred both ways.
  enum EAlign : DWORD {
    eAlignLeft = 0x1,
    eAlignCenter = 0x2,
    eAlignRight = 0x4,
    eAlignAbsoluteX = 0x2000,
    eAlignHorizontalMask = 0x2007,
    eAlignTop = 0x400,
    eAlignMiddle = 0x800,
    eAlignBottom = 0x1000,
    eAlignAbsoluteY = 0x4000,
    eAlignVerticalMask = 0x5C00,
  };

  // A text drawn as markup into a box on the exported image.
  struct STextOverlay {
    static constexpr WORD kVersion = 3;
    // Flags: placed within the whole output image instead of the placed picture.
    enum : DWORD { RelativeToImage = 0x2 };

    STextOverlay() = default;
    void Reset() { *this = STextOverlay(); }
    bool operator==(const STextOverlay& other) const = default;

    // Versions 1 and 2 read Reserved and Rotation as 0 where they lack them.
    bool Store(CRKFile* file) const;
    bool Load(CRKFile* file);

    DWORD Flags = 0;
    DWORD BoxAlign = eAlignCenter | eAlignMiddle;
    std::array<float, 4> Padding{};  // left, top, right, bottom
    std::array<float, 4> Margin{};   // left, top, right, bottom
    COLORREF BackColor = COLORREF(0xFFFFFFFF);  // 0xFFFFFFFF: no background
    BYTE BackAlpha = 255;
    BYTE TextAlpha = 255;
    float Left = 0, Top = 0;
    float Width = 0, Height = 0;  // 0 or less: the reference rectangle's size
    DWORD TextAlign = eAlignCenter | eAlignMiddle;
    CString FontName = u"Tahoma";
    float FontSize = 12.0f;  // points, not a length of the record
    COLORREF TextColor = COLORREF(0);
    DWORD Style = 0;   // 1 bold, 2 italic, 4 underline, 8 strike-through
    DWORD Weight = 0;  // 1 light, 2 bold, 4 extra bold, else normal
    CString Text;      // lines separated by CR LF, with variables
    int Reserved = 0;
    int Rotation = 0;  // degrees
  };

  // A picture file or a QR code drawn onto the exported image.
  struct SImageOverlay {
    static constexpr WORD kVersion = 1;
    enum EKind : int { eKindPicture = 0, eKindQRCode = 10 };
    // Flags: RelativeToImage as for text; DrawUnder: drawn on the canvas
    // before the picture is placed.
    enum : DWORD { RelativeToImage = 0x2, DrawUnder = 0x8 };

    SImageOverlay() = default;
    void Reset() { *this = SImageOverlay(); }
    bool operator==(const SImageOverlay& other) const = default;

    bool Store(CRKFile* file) const;
    bool Load(CRKFile* file);

    int Kind = eKindPicture;
    DWORD Flags = 1;
    DWORD Align = eAlignCenter | eAlignMiddle;
    float Left = 0, Top = 0;
    // Both 0 keep the picture's size; a negative one takes a reference rectangle's.
    float Width = 0, Height = 0;
    std::array<float, 4> Margin{};  // left, top, right, bottom
    BYTE Alpha = 255;
    CString File;    // template with variables
    CString QrText;  // template with variables
    float QrSize = 0;
    DWORD QrBlock = 0;
  };

  // The options of one run. Copies are independent: the effects too.
  struct SData {
    static constexpr WORD kVersion = 3;
    // ResizeFlags.
    enum : DWORD { AllowGrow = 0x1, Sharpen = 0x2, SharpenLightness = 0x4, MatchOrientation = 0x8 };
    // MetadataFlags (0x400 belongs to the option pages).
    enum : DWORD {
      BurnAnnotations = 0x2,
      SkipMetadata = 0x4,
      WriteDirect = 0x20,
      StackOriginalTop = 0x800,
      StackCopyTop = 0x1000,
    };
    // Flags.
    enum : DWORD {
      KeepName = 0x1,
      KeepFolder = 0x2,
      AddFolder = 0x4,
      AddFolderPath = 0x8,
      UseCacheImage = 0x10,
      PreferVerb16 = 0x20,
      ConvertProfile = 0x40,
      EmbedProfile = 0x80,
      RememberSequence = 0x100,
      CleanFolder = 0x200,
      StopOnError = 0x2000,
    };
    // CanvasFlags (4 and 8 turn the picture by -90 or +90 degrees when its
    // orientation differs from the canvas's).
    enum : DWORD { CanvasOn = 0x1, CanvasBitmap = 0x2 };
    // BorderFlags (8 and 16 turn the border picture likewise).
    enum : DWORD { BorderLine = 0x1, BorderBitmap = 0x2, BorderAroundCanvas = 0x4 };

    // The defaults, no overlays and no effects.
    SData();
    SData(const SData& other);
    SData& operator=(const SData& other) = default;
    void Reset();
    // Every field, the overlays in order and the effects by the queue's own comparison.
    bool operator==(const SData& other) const = default;

    bool Store(CRKFile* file) const;
    // Version 1 reads an empty CustomMetadata, versions 1 and 2 no effects.
    bool Load(CRKFile* file);

    bool HasMetadataGroup(DWORD code) const;
    // The digits of the {seq} counter as a run uses them: 1 to 15.
    int ClampedSequenceDigits() const;
    // Every length of the record and of its overlays from the old unit at
    // the old resolution to the new unit at the new one (both per inch).
    // Nothing changes when units and resolutions are equal, and nothing
    // (logged) for a resolution of 0 or below or a unit it does not know.
    void ConvertUnits(float oldResolution, int oldUnit, int newUnit, float newResolution);

    int Unit = eUnitPixels;
    float Resolution = 72.0f;
    int ResolutionPerCm = 0;
    CString SortPreset;
    int Format = 1;
    int Quality = 85;
    int Profile = 1;  // 1 sRGB, 2 Adobe RGB, 100 ProfileName
    CString ProfileName;
    int ResizeMode = 0;
    DWORD ResizeFlags = AllowGrow;
    float Width = 800;
    float Height = 600;
    int Reserved1 = 4;
    double SharpenRadius = 0.5;
    BYTE SharpenAmount = 100;
    BYTE SharpenThreshold = 2;
    double Rotation = 0;
    DWORD MetadataFlags = WriteDirect;
    std::vector<unsigned int> MetadataGroups;
    std::vector<unsigned int> Reserved2;
    DWORD Flags = KeepName | UseCacheImage | EmbedProfile | RememberSequence;  // 401
    CString FolderTemplate = u"{p0}";
    CString NameTemplate = u"{n}";
    CString Reserved3;
    int DuplicateMode = 0;  // 0 numbered copy, 1 ask, 2 overwrite, 3 skip
    int SequenceStart = 1;
    int SequenceDigits = 1;
    int CanvasMode = 2;  // 1 fixed size, 2 image size plus margins
    DWORD CanvasFlags = 0;
    float CanvasWidth = 800, CanvasHeight = 800;
    std::array<float, 4> CanvasMargins{50, 50, 50, 50};  // left, top, right, bottom
    DWORD CanvasAlign = eAlignCenter | eAlignMiddle;
    float ImageLeft = 0, ImageTop = 0;
    COLORREF CanvasColor = COLORREF(0x1E1E1E);  // 0xFFFFFFFF: transparent
    CString CanvasBitmapFile;
    int CanvasBitmapMode = 0;
    DWORD BorderFlags = 0;
    float BorderWidth = 1.0f;
    COLORREF BorderColor = COLORREF(0);
    CString BorderBitmapFile;
    int ShadowOn = 0;
    float ShadowSize = 10;
    int ShadowSoftness = 5;
    int ShadowAlpha = 75;
    COLORREF ShadowColor = COLORREF(0);
    DWORD ShadowAlign = eAlignRight | eAlignBottom;  // kept; the shadow always falls right and down
    std::vector<STextOverlay> TextOverlays;
    std::vector<SImageOverlay> ImageOverlays;
    // Reserved5: the image overlay slot the export sheet showed last (0 to 4).
    DWORD Reserved4 = 0, Reserved5 = 0;
    CString CustomMetadata;
    VXPIPEffectQueue Effects;
  };

  // A length of the record in pixels at its resolution; 0 for a unit it
  // does not know and (logged once) for a resolution of 0 or below.
  static float ToPixels(const SData& data, float value);
  static void ToPixels(const SData& data, float& x, float& y);

  // ---- drawing (RKBatchProcessorCanvas.cpp, RKBatchProcessorOverlays.cpp)

  // No side of a made or loaded picture may pass it.
  static constexpr int kMaxSide = 10000;

  // The picture's place on the output image, handed from step to step:
  // the whole picture, or where it lies on its canvas.
  struct SPlacedRect {
    float x = 0, y = 0, width = 0, height = 0;
  };

  // ---- the run (RKBatchProcessorRun.cpp, RKBatchProcessorDatabase.cpp)

  // One file of a run; the caller fills FileId and SourcePath.
  struct SFileRec {
    UINT FileId = 0;
    CString SourcePath;
    int Status = 0;
    UINT NewFileId = 0;
    CString OutputPath;
    CString Error;  // the image layer's text for statuses 200 and 210
    int OutWidth = 0, OutHeight = 0;
  };
  enum EStatus : int {
    eStatusNone = 0,
    eStatusWritten = 10,
    eStatusWrittenSeparated = 11,  // the source was CMYK
    eStatusWrittenDepth = 12,      // the bit depth changed on the way
    eStatusSkipped = 20,
    eStatusNoName = 30,
    eStatusNoFolder = 40,
    eStatusFolderFailed = 50,
    eStatusFolderNotAdded = 60,
    eStatusLoadFailed = 200,
    eStatusSaveFailed = 210,
    eStatusSizeLimit = 1010,
  };
  static bool IsWrittenStatus(int status) { return status >= eStatusWritten && status <= eStatusWrittenDepth; }

  // What the callback is told.
  enum ENotify : int {
    eNotifyStart = 1,       // false cancels the run
    eNotifyEnd = 2,
    eNotifyCancelled = 3,   // the end of a cancelled run
    eNotifyProgress = 4,    // after each file; false cancels the run
    eNotifyExists = 5,      // DuplicateMode 1: true overwrites, false skips
    eNotifyCancelling = 6,  // a cancelled run is ending
  };
  struct SCallbackData {
    int Kind = 0;
    UINT User = 0;
    SFileRec* File = nullptr;
    UINT Percent = 0;
  };
  using Callback = bool (*)(SCallbackData* data);
  // The callback's user value is 32 bits wide, too narrow for an address:
  // a caller registers itself under a token for the length of its run
  // (Register, then the returned guard's end removes it) and its static
  // callback finds it again by the value.
  template <typename Caller>
  struct Runners {
    static std::map<UINT, Caller*>& All() {
      static std::map<UINT, Caller*> runners;
      return runners;
    }
    static UINT Register(Caller* caller) {
      static UINT next = 0;
      const UINT token = ++next == 0 ? ++next : next;
      All()[token] = caller;
      return token;
    }
    static Caller* Find(UINT token) {
      const auto found = All().find(token);
      return found == All().end() ? nullptr : found->second;
    }
    static void Remove(UINT token) { All().erase(token); }
  };

  enum EResult : int { eResultDone = 0, eResultCancelled = 1, eResultStopped = 2, eResultFailed = 3 };

  // An interactive clean run first shows its warning while the info popup
  // "importexport.batch.cleanfolder" is on (Cancel: result 1, nothing done).
  // The files rendered with the options; counter holds the next sequence
  // value on return (SequenceStart again when no template holds {seq}).
  // Safety rules over the options: a target equal to a source of the run is
  // always made unique; a failed save leaves an old target as it was (the
  // image layer renames only a whole file over it); CleanFolder refuses
  // (result 2, nothing written) a folder RKOutputFolderRefusal names a
  // reason for (one that holds a source of the run, a catalogued folder,
  // the home folder or one of its named folders, a drive's root or a
  // share; said to an interactive user); what variables put into the folder and
  // name templates cannot add path separators, and a folder with a ".."
  // component gets status 40.
  virtual int Process(std::vector<SFileRec>& files, const SData& data, int& counter, CWnd* parent, Callback callback,
                      UINT user);
  virtual bool LoadFile(VXPIP& image, const SData& data, const CString& path, UINT fileId, bool originalOnly);
  virtual bool ProcessFile(SFileRec& file, const SData& data);
  // Sizes over kMaxSide give status 1010 and false.
  virtual bool Resize(SFileRec& file, const SData& data, VXPIP& image);
  // The written files (status 10) into the catalogue: NewFileId, or status
  // 60 when their folder could not be added. Always true.
  virtual bool AddToDatabase(std::vector<SFileRec>& files, const SData& data, Callback callback, UINT user);
  // Metadata from each written file's originals into it through the
  // metadata tool, by MetadataGroups and CustomMetadata; with neither, all
  // but the colour profile, thumbnail, preview and first-IFD tags removed.
  // A line break a variable puts into a custom line stays inside its value.
  // Pending metadata of the originals is written back first: asked once
  // (interactive only) unless engine option 60 writes it unasked.
  // Without WriteDirect a copy's metadata goes where the store writes its
  // format's (its sidecar when the format says so); after its sources the
  // copy gets its own size and dates in the kinds its format takes.
  // Then the folders of the originals and copies detect their versions again.
  virtual bool ProcessMetadata(std::vector<SFileRec>& files, const SData& data, Callback callback, UINT user);
  virtual CString GetExifArgs(const SData& data);
  virtual CString GetXmpArgs(const SData& data);
  // Every file and sub-folder of the folder to the trash; false (and a
  // warning) when something stayed. Callers ask CleanFolderRefusal first.
  bool CleanFolder(const CString& folder);
  // Why the folder may not be emptied for the run's sources; empty when it may.
  CString CleanFolderRefusal(const CString& folder, const std::vector<SFileRec>& files) const;

  // For subclasses: false from the first three ends the file.
  virtual bool OnPrepareFile(SFileRec&) { return true; }
  virtual bool OnFileLoaded(SFileRec&, VXPIP&) { return true; }
  virtual bool OnBeforeSave(SFileRec&, VXPIP&) { return true; }
  virtual void OnFileDone(SFileRec&) {}

  // The engine may be null (no engine variables then).
  explicit CRKBatchProcessor(CRKEngine5* engine = nullptr, bool interactive = false);
  virtual ~CRKBatchProcessor();
  CRKBatchProcessor(const CRKBatchProcessor&) = delete;
  CRKBatchProcessor& operator=(const CRKBatchProcessor&) = delete;

  bool IsInteractive() const { return m_interactive; }
  // The engine and application variables (mask 3) every template is expanded with.
  CRKVarContext* VarContext() const { return m_varContext.get(); }
  // The template expanded; escapeForMarkup escapes what the variables put in.
  CString ExpandTemplate(const CString& text, bool escapeForMarkup) const;
  // A fixed-size canvas is made once and kept; a new run forgets it.
  void ForgetCanvas();

  // The empty canvas for the picture: fixed (CanvasMode 1) or the
  // picture's size plus the margins, filled, Adobe RGB, transparent for
  // CanvasColor 0xFFFFFFFF, with its CanvasBitmap. False when a side would
  // pass kMaxSide or the canvas cannot be made.
  bool CreateCanvas(const SData& data, VXPIP& canvas, const VXPIP& picture);
  // The picture becomes the canvas with the under overlays, the shadow and
  // the picture placed on it; placed becomes the picture's place. Without
  // keepTransparency the picture's mask is not blended. False (the picture
  // as it was) when the canvas cannot be made.
  bool PlaceOnCanvas(const SData& data, VXPIP& image, SPlacedRect& placed, bool keepTransparency = true);
  bool DrawBorder(const SData& data, VXPIP& image, const SPlacedRect& rect);
  // The picture and QR-code overlays of one pass: those with DrawUnder in
  // the under pass, the others in the normal pass. On an image with a
  // transparent part (a transparent canvas) an overlay, and a text's
  // background, make the mask under them as opaque as they are.
  bool DrawImageOverlays(const SData& data, VXPIP& image, const SPlacedRect& rect, bool underPass);
  bool DrawTextOverlays(const SData& data, VXPIP& image, const SPlacedRect& rect);
  // The markup of a text overlay in a box of the size; the values of
  // variables escaped, the user's own text as written.
  CString BuildTextMarkup(const SData& data, const STextOverlay& overlay, int boxWidth, int boxHeight) const;
  // False, nothing drawn, for a text that does not parse.
  bool RenderMarkup(CDC* dc, const CRect& rect, const CString& markup);
  // The file's stored annotations drawn over the picture at its size;
  // true when the file has none.
  bool ProcessAnnotations(UINT fileId, const SData& data, VXPIP& image);

  // The processor's one rule for a step that may throw: an exception of
  // any kind becomes false and one log entry at the caller's source file
  // and line (RK_SOURCE_FILE, __LINE__); warnings go to the same log.
  template <typename Step>
  static bool Guarded(Step&& step, const char16_t* source, int line) {
    try {
      return step();
    } catch (...) {
      LogCurrentException(source, line);
      return false;
    }
  }
  // Inside a handler only: the exception being handled, logged.
  static void LogCurrentException(const char16_t* source, int line);
  static void LogWarning(const CString& text, const char16_t* source, int line);
  // A mask of the picture's size, whatever its values.
  static bool HasAlphaMask(const VXPIP& picture);
  // A length in whole pixels: truncated, but a value within a thousandth
  // of a pixel of a whole number is that number, so that a length in
  // another unit gives the pixels of the same length in pixels.
  static int WholePixels(float pixels);
  // The source's mask (opaque without one) stamped into the target's at
  // (x, y); a target without a mask gets an opaque one first.
  static bool MergeAlphaMask(VXPIP& target, const VXPIP& source, int x, int y);
  // A picture a template names, with the size hint (0: none) as a box it
  // is loaded into; false (logged) when it cannot be loaded or a side would
  // pass kMaxSide.
  bool LoadTemplatePicture(const CString& path, unsigned sizeHint, VXPIP& picture) const;

 private:
  bool DrawCanvasBitmap(const SData& data, VXPIP& canvas);
  void DrawBorderBitmap(const SData& data, VXPIP& image, const CRect& frame);
  void DrawShadow(const SData& data, VXPIP& canvas, VXPIP& picture, int x, int y);
  bool DrawOneImageOverlay(const SData& data, const SImageOverlay& overlay, VXPIP& image, const SPlacedRect& rect);
  bool DrawOneTextOverlay(const SData& data, const STextOverlay& overlay, VXPIP& image, const SPlacedRect& rect);
  // The overlay's box before it is placed: its size, measured when placed by alignment.
  CRect TextOverlayBox(const SData& data, const STextOverlay& overlay, const VXPIP& image, const CRect& ref);
  bool DrawTextOverlayTurned(const SData& data, const STextOverlay& overlay, VXPIP& image, const CRect& box);

  // A template with the path's tokens and {seq} replaced, then variables;
  // what variables insert has path separators and characters a file name
  // cannot hold replaced by "_".
  CString ExpandPathTemplate(const CString& text, const CString& sourcePath, const CString& sequence) const;
  bool SaveOverTarget(SFileRec& file, const SData& data, VXPIP& image);
  // The file related to the source by the options' verbs, loaded; its path.
  bool LoadStandIn(VXPIP& image, const SData& data, const SFileRec& file, CString& loadedPath);
  // The clean-folder warning of an interactive run; false when cancelled.
  bool ConfirmCleanFolder() const;
  // The refusal logged, and shown to an interactive user.
  void RefuseCleanFolder(const CString& folder, const CString& why) const;
  // The pending metadata of the written copies' originals written into
  // them first, asked or by engine option 60.
  void WriteBackPendingOriginals(const std::vector<SFileRec>& files, const SData& data);
  void UpdateTouchedFolderRelations(const std::vector<SFileRec>& files);
  // The size and date lines of a written copy by its format's metadata options.
  void FinishCopyDates(VXETWrapper& tool, const SFileRec& f, const std::u16string& target,
                       const std::function<bool(unsigned)>& has, bool exif, bool xmp, bool lastFromSidecar);
  // Each written copy stacked with its original, by StackOriginalTop and StackCopyTop.
  void StackCopies(const std::vector<SFileRec>& files, const SData& data);

  CRKEngine5* m_engine = nullptr;
  bool m_interactive = false;
  CWnd* m_parent = nullptr;
  std::set<CString> m_cleanedFolders;  // upper case, of the current run
  bool m_keepAlpha = true;  // of the file being processed
  std::unique_ptr<CRKVarContext> m_varContext;
  std::unique_ptr<VXPIP> m_canvas;  // the fixed-size canvas of the run
  std::unique_ptr<CMarkupHelper> m_markup;
};
