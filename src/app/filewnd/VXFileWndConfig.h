#pragma once
// The file window's layouts: VXFileWndLayout (a thumbnail layout, cells of
// text lines above and below each thumbnail, or a grid layout, one row per
// file with columns), its cells VXFileWndCell, and VXFileWndConfig, the
// reader and writer of the layout list stream:
//
//   uint32 magic 0xFF008800, uint16 list version 1, int32 count, then per
//   layout: uint16 version 1, the writing database's identity, id, name,
//   uint32 flags, sort preset, int32 kind, style and size, bool thumbnail
//   column and strong icons, int32 rating display, bool colour bar and
//   state icons, uint32 cell count; per cell: uint16 version 1, int32
//   slot, caption, text, int32 content, uint32 tag id, tag key, int32
//   align and font size, uint32 colour and flags, three extra texts, int32
//   width. Strings in the stream's string form, scalars little-endian.
//
// The stream comes from the settings store or an installed file, so it is
// read as untrusted: every length is checked against the bytes left, no
// count is allocated for, and a record cut short or running past the end
// ends the read with false. Every measure read is brought into its range
// (VXFileWndLayout::ClampToRanges); cells beyond those the kind shows are
// read and dropped. The engine-first LoadLayouts keeps the layouts
// completed before that; the list-first one hands out a whole list or
// leaves the caller's list as it was.
//
// In the field names: a cell's strCaption is its column title (the Name of
// the stream), strText its label in the layout editor (the Caption),
// strExtra1-3 its prefix, postfix and markup template, nWidth its size; a
// layout's nStyle is its fill mode, nSize its thumbnails a row or row
// height, bStrongIcons its stretch-thumbnail option, nRatingDisplay its
// rating bar type, bColorBar and bStateIcons what it shows.
//
// Any thread, one list at a time. Error rule: the reader logs what it met
// under the source name VXFileWndConfig and answers false; the writer
// throws CRKException when the stream fails.
#include <functional>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;

struct VXFileWndCell {
  enum EFlags : DWORD { eFlagBold = 0x1, eFlagItalic = 0x2, eFlagUnderline = 0x4, eFlagOwnColor = 0x8 };
  enum EAlign : DWORD { eAlignLeft = 0, eAlignCenter = 1, eAlignRight = 2 };
  // Content 65556 is a metadata tag; stored values from 65568 up read as it.
  static constexpr int kContentTag = 65556, kContentTagStoredFirst = 65568;
  static constexpr int kContentFileName = 1034, kContentNumber = 1033, kContentDateTime = 1244;
  static constexpr int kContentMarkup = 20, kContentTagEditorFirst = 66546;
  // The ranges of the measures: a line's height or a column's width in
  // pixels, a font size in points (0 the default size).
  static constexpr int kMaxSize = 1024, kMinFontSize = 6, kMaxFontSize = 100;

  int nSlot = 0;  // thumbnails: 0-3 header, 100-107 footer; grid: the column
  CString strText;
  CString strCaption;
  int nContent = 0;
  UINT nTagId = 0;
  DWORD nAlign = eAlignLeft;
  int nFontSize = 0;
  COLORREF clrText = COLORREF(0);
  DWORD nFlags = 0;
  CString strExtra1, strExtra2, strExtra3;
  int nWidth = 0;  // grid: the column's width; thumbnails: the line height, 0 the default

  bool operator==(const VXFileWndCell&) const = default;
};

struct VXFileWndLayout {
  enum EKind : DWORD { eKindThumbnails = 0, eKindGrid = 1 };
  enum EFlags : DWORD { eFlagDefault = 0x1 };
  enum ERating : DWORD { eRatingNone = 0, eRatingStars = 1, eRatingNumber = 2 };
  // The ranges of nSize (thumbnails a row; a grid's row height in pixels)
  // and of the cells a layout keeps: four header and eight footer lines,
  // or twenty columns.
  static constexpr int kMaxPerRow = 100, kMaxRowHeight = 1000;
  static constexpr size_t kMaxThumbnailCells = 12, kMaxGridCells = 20;

  CString strId;  // a GUID text, upper case without braces
  CString strName;
  DWORD nFlags = 0;
  CString strSortPreset;
  DWORD nKind = eKindThumbnails;
  DWORD nStyle = 0;
  std::vector<VXFileWndCell> cells;
  int nSize = 4;  // thumbnails: items a row; grid: the row height
  bool bThumbColumn = true;
  bool bStrongIcons = true;
  DWORD nRatingDisplay = eRatingStars;
  bool bColorBar = true;
  bool bStateIcons = true;

  // A new layout of the kind with a new id and the kind's default cells.
  static VXFileWndLayout New(DWORD kind);
  // Id, kind and name as given, flags, fill and sort preset cleared, the
  // kind's default cells (none for an unknown kind); the rest stays.
  void Reset(const CString& id, DWORD kind, const CString& name);
  bool IsGrid() const { return nKind == eKindGrid; }
  VXFileWndCell* FindCell(int slot);
  // Every measure brought into its range: thumbnails a row 1-100, a row
  // height 1-1000, a cell's size 0-1024, a font size 0 or 6-100, and no
  // more cells than the kind shows; a stored list may come from anywhere,
  // and the painters add these measures up.
  void ClampToRanges();
  // The cells and their measures alone, which the painters sum (nSize they
  // bound themselves).
  void ClampCellsToRanges();
  bool operator==(const VXFileWndLayout&) const = default;
};

class VXFileWndConfig {
 public:
  using SLayout = VXFileWndLayout;
  using SLayoutCell = VXFileWndCell;
  static constexpr DWORD kMagic = 0xFF008800;
  static constexpr WORD kVersion = 1;

  // The database a list is read into or written from: its identity and its
  // tags' keys and ids (0 for an unknown key).
  struct STags {
    CString identity;
    std::function<CString(UINT)> keyOf;
    std::function<UINT(const CString&)> idOf;
  };
  // The open database of the engine; none (empty identity, no tags) without one.
  static STags TagsOf(CRKEngine5* engine);

  // Appends the stream's layouts to the list. A tag cell's id is looked up
  // again by its key when the list was written for another database or
  // always is set. False, and the list as it was, for anything that is not
  // a whole list.
  static bool LoadLayouts(std::vector<VXFileWndLayout>& list, CRKEngine5* engine, CRKFile& stream, bool always);
  static bool LoadLayouts(std::vector<VXFileWndLayout>& list, const STags& tags, CRKFile& stream, bool always);
  static void StoreLayouts(const std::vector<VXFileWndLayout>& list, CRKEngine5* engine, CRKFile& stream);
  static void StoreLayouts(const std::vector<VXFileWndLayout>& list, const STags& tags, CRKFile& stream);

  // Clears the list and reads the stream's layouts into it. False for a
  // stream under 4 bytes, another magic, or one that ends or fails inside a
  // record (logged); the layouts completed before then stay in the list.
  static bool LoadLayouts(CRKEngine5* engine, CRKFile& stream, std::vector<SLayout>& list, bool forceTagLookup);
  static void StoreLayouts(CRKEngine5* engine, CRKFile& stream, const std::vector<SLayout>& list);
  // One record; the stream throws CRKException when it ends or fails.
  static bool LoadLayout(CRKEngine5* engine, CRKFile& stream, SLayout& layout, bool forceTagLookup);
  static void StoreLayout(CRKEngine5* engine, CRKFile& stream, const SLayout& layout);

  // The five layouts of a fresh installation, the first the default.
  static void BuiltInLayouts(std::vector<VXFileWndLayout>& list);

  // Markup attributes of a cell: "Left", "Center", "Right" (empty for any
  // other alignment); "FontSize='..'" at the main window's resolution, empty
  // for no size; "Foreground='..'" of the cell's own colour (flag 0x8) or
  // the default.
  static CString GetAlignmentName(const SLayoutCell& cell);
  static CString GetFontSizeAttribute(const SLayoutCell& cell);
  static CString GetForegroundAttribute(const SLayoutCell& cell, COLORREF defaultColor);

 private:
  static bool ReadLayouts(CRKFile& stream, const STags& tags, bool always, std::vector<VXFileWndLayout>& list);
  static void ReadLayout(CRKFile& stream, const STags& tags, bool always, VXFileWndLayout& layout);
  static void ReadCell(CRKFile& stream, const STags& tags, bool resolve, VXFileWndCell& cell);
  static void WriteLayout(CRKFile& stream, const STags& tags, const VXFileWndLayout& layout);
  static void WriteCell(CRKFile& stream, const STags& tags, const VXFileWndCell& cell);
};
