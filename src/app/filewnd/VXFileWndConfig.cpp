// VXFileWndConfig: the file window's layout records, the built-in set and
// the layout list stream (see VXFileWndConfig.h).
#include "src/app/filewnd/VXFileWndConfig.h"

#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Fills in, reads and writes the file window's layouts. Reading passes from ReadLayouts through
// ReadLayout to ReadCell, and writing goes through the matching Write methods; both sides must
// name the same fields in the same order and widths, since the stream carries no field marks.
// STags stands between them and the database: a tag's key is stored beside its id, so that a list
// can be carried into a database with other ids. What is read is clamped before it is handed on,
// while what is written goes out as it stands.
constexpr const char16_t* kFileWndConfigSource = u"VXFileWndConfig";
// Header slots are 0 to 3 and footer slots 100 to 107, twelve cells in all. That sum and the
// twenty columns equal kMaxThumbnailCells and kMaxGridCells; with more here, ClampCellsToRanges
// would cut default cells off.
constexpr int kFileWndConfigHeaderSlots = 4, kFileWndConfigFooterSlots = 8, kFileWndConfigFooterFirst = 100;
constexpr int kFileWndConfigGridColumns = 20;

// Without a resource manager the id itself is the text, so a caller gets a visible name either
// way.
CString FileWndConfigText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

CString FileWndConfigNewId() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

// The members not passed in keep their defaults: left aligned, default font size, no tag, no
// flags, width 0.
VXFileWndCell FileWndConfigCell(int slot, const CString& text, const CString& caption, int content) {
  VXFileWndCell cell;
  cell.nSlot = slot;
  cell.strText = text;
  cell.strCaption = caption;
  cell.nContent = content;
  return cell;
}

// Reads a value in the type named by the caller. This lets a DWORD field be read as the int it was
// stored as and cast afterwards, and lets an unwanted value be read just to move the stream past
// it.
template <typename T>
T FileWndConfigRead(CRKFile& stream) {
  T value{};
  stream >> value;
  return value;
}

}  // namespace

VXFileWndLayout VXFileWndLayout::New(DWORD kind) {
  VXFileWndLayout layout;
  layout.Reset(FileWndConfigNewId(), kind, CString());
  return layout;
}

// Size, rating display and the show switches are not touched, so on a used layout they survive a
// change of kind: a grid with a row height of 60 would become 60 thumbnails a row.
void VXFileWndLayout::Reset(const CString& id, DWORD kind, const CString& name) {
  strId = id;
  nKind = kind;
  strName = name;
  nFlags = 0;
  nStyle = 0;
  strSortPreset.Empty();
  cells.clear();
  // Columns count from 0 but are titled from 1: column 0 puts "1" in place of {0}. Label and title
  // start out alike, and content 0 leaves the column without a content.
  if (kind == eKindGrid) {
    for (int column = 0; column < kFileWndConfigGridColumns; ++column) {
      CString caption = FileWndConfigText(u"FILEWND_LAYOUT_COLUMN");
      CString number;
      number.Format(u"%d", column + 1);
      caption.Replace(u"{0}", number.GetString());
      cells.push_back(FileWndConfigCell(column, caption, caption, 0));
    }
    return;
  }
  if (kind != eKindThumbnails) return;
  static const char16_t* const headers[kFileWndConfigHeaderSlots] = {
      u"FILEWND_LAYOUT_HEADER1", u"FILEWND_LAYOUT_HEADER2", u"FILEWND_LAYOUT_HEADER3", u"FILEWND_LAYOUT_HEADER4"};
  static const char16_t* const footers[kFileWndConfigFooterSlots] = {
      u"FILEWND_LAYOUT_FOOTER1", u"FILEWND_LAYOUT_FOOTER2", u"FILEWND_LAYOUT_FOOTER3", u"FILEWND_LAYOUT_FOOTER4",
      u"FILEWND_LAYOUT_FOOTER5", u"FILEWND_LAYOUT_FOOTER6", u"FILEWND_LAYOUT_FOOTER7", u"FILEWND_LAYOUT_FOOTER8"};
  // Only the first header line gets a content, the file name; the other eleven lines start with
  // content 0.
  for (int slot = 0; slot < kFileWndConfigHeaderSlots; ++slot)
    cells.push_back(FileWndConfigCell(slot, FileWndConfigText(headers[slot]), CString(),
                                      slot == 0 ? VXFileWndCell::kContentFileName : 0));
  for (int i = 0; i < kFileWndConfigFooterSlots; ++i)
    cells.push_back(FileWndConfigCell(kFileWndConfigFooterFirst + i, FileWndConfigText(footers[i]), CString(), 0));
}

// Surplus cells are cut from the end, so the order in the vector decides which survive, not the
// slot numbers. Measures are pulled to the nearest bound: a width of 2000 becomes 1024, a font
// size of 3 becomes 6 and one of 200 becomes 100.
void VXFileWndLayout::ClampCellsToRanges() {
  const size_t shown = IsGrid() ? kMaxGridCells : kMaxThumbnailCells;
  if (cells.size() > shown) cells.resize(shown);
  for (VXFileWndCell& cell : cells) {
    cell.nWidth = std::clamp(cell.nWidth, 0, VXFileWndCell::kMaxSize);
    // No size, or a negative one, is the default size.
    cell.nFontSize =
        cell.nFontSize <= 0 ? 0 : std::clamp(cell.nFontSize, VXFileWndCell::kMinFontSize, VXFileWndCell::kMaxFontSize);
  }
}

// nKind must be set before this call, as it picks the upper bound: a size of 150 stays for a grid
// but becomes 100 for thumbnails. A kind that is not the grid counts as thumbnails.
void VXFileWndLayout::ClampToRanges() {
  nSize = std::clamp(nSize, 1, IsGrid() ? kMaxRowHeight : kMaxPerRow);
  ClampCellsToRanges();
}

// With a slot used twice the first cell wins. The pointer leads into the cells vector and is valid
// only until cells are added, removed or replaced.
VXFileWndCell* VXFileWndLayout::FindCell(int slot) {
  for (VXFileWndCell& cell : cells)
    if (cell.nSlot == slot) return &cell;
  return nullptr;
}

// Appends to the list without clearing it. Each layout is copied in by push_back, so every change
// has to come before that call. FindCell can be used unchecked here because Reset has just made
// the slots asked for.
void VXFileWndConfig::BuiltInLayouts(std::vector<VXFileWndLayout>& list) {
  VXFileWndLayout thumb1 = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  thumb1.strName = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_THUMB1");
  thumb1.nFlags = VXFileWndLayout::eFlagDefault;
  thumb1.nSize = 4;
  list.push_back(thumb1);

  VXFileWndLayout thumb2 = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  thumb2.strName = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_THUMB2");
  thumb2.nSize = 8;
  thumb2.nRatingDisplay = VXFileWndLayout::eRatingNone;
  thumb2.bColorBar = thumb2.bStateIcons = false;
  list.push_back(thumb2);

  // A copy of the second layout with its cells and switches. It needs an id of its own, or two
  // layouts in the list would share one.
  VXFileWndLayout thumb3 = thumb2;
  thumb3.strId = FileWndConfigNewId();
  thumb3.strName = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_THUMB3");
  thumb3.nStyle = 3;
  // Removes the file name copied from the second layout, so that none of this layout's cells has a
  // content.
  thumb3.FindCell(0)->nContent = 0;
  list.push_back(thumb3);

  VXFileWndLayout index = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  index.strName = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_INDEX");
  index.nSize = 8;
  index.FindCell(0)->nContent = VXFileWndCell::kContentNumber;
  list.push_back(index);

  VXFileWndLayout grid = VXFileWndLayout::New(VXFileWndLayout::eKindGrid);
  grid.strName = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_GRID1");
  grid.nSize = 60;
  grid.nRatingDisplay = VXFileWndLayout::eRatingNumber;
  grid.bColorBar = grid.bStateIcons = false;
  VXFileWndCell& name = *grid.FindCell(0);
  name.strCaption = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_GRID1_CELL1");
  name.nContent = VXFileWndCell::kContentFileName;
  name.nWidth = 120;
  VXFileWndCell& date = *grid.FindCell(1);
  date.strCaption = FileWndConfigText(u"FILEWND_LAYOUT_DEFAULTNAME_GRID1_CELL2");
  date.nContent = VXFileWndCell::kContentDateTime;
  date.nWidth = 100;
  list.push_back(grid);
}

// Both functions hold the bare engine pointer and ask the database at each call, so the tags must
// not be used after the engine is gone. Without an engine they stay empty, and callers have to
// test them before calling.
VXFileWndConfig::STags VXFileWndConfig::TagsOf(CRKEngine5* engine) {
  STags tags;
  if (!engine) return tags;
  tags.identity = engine->GetUniqueIDString();
  tags.keyOf = [engine](UINT tagId) { return engine->Metabase().GetTagKey(tagId); };
  // A key the database does not know gives id 0, which ReadCell stores as no tag.
  tags.idOf = [engine](const CString& key) {
    VXMetabase::STag tag;
    return engine->Metabase().GetTag(key, tag, false) ? tag.oid : 0u;
  };
  return tags;
}

// ---- reading

bool VXFileWndConfig::LoadLayouts(std::vector<VXFileWndLayout>& list, CRKEngine5* engine, CRKFile& stream,
                                  bool always) {
  return LoadLayouts(list, TagsOf(engine), stream, always);
}

// The layouts land in a list of their own first: a damaged record leaves
// the caller's list as it was.
bool VXFileWndConfig::LoadLayouts(std::vector<VXFileWndLayout>& list, const STags& tags, CRKFile& stream,
                                  bool always) {
  // Appended only after the whole read succeeded, so the caller's list never holds part of a
  // stream.
  std::vector<VXFileWndLayout> read;
  if (!ReadLayouts(stream, tags, always, read)) return false;
  list.insert(list.end(), read.begin(), read.end());
  return true;
}

// Reads straight into the caller's list: its old content is gone even when the first check fails.
bool VXFileWndConfig::LoadLayouts(CRKEngine5* engine, CRKFile& stream, std::vector<SLayout>& list,
                                  bool forceTagLookup) {
  return ReadLayouts(stream, TagsOf(engine), forceTagLookup, list);
}

// No count is trusted: records are read one by one until the count is
// reached or the stream ends, which throws.
bool VXFileWndConfig::ReadLayouts(CRKFile& stream, const STags& tags, bool always,
                                  std::vector<VXFileWndLayout>& list) {
  list.clear();
  // The try also covers growing the list, so a failed allocation is logged and answered with false
  // like a damaged stream.
  try {
    LONGLONG position = 0;
    stream.GetFilePosition(position);
    // The size is measured from the current position, so the list may begin inside a longer
    // stream. The length test runs first, so that fewer than four bytes are refused without a read
    // that would throw.
    if (stream.GetFileSize() - position <= 3 || FileWndConfigRead<DWORD>(stream) != kMagic) {
      COrvidaApp::LogToProgram(true, u"VXFileWndConfig::LoadLayouts: not a layout list.", __LINE__,
                               kFileWndConfigSource);
      return false;
    }
    FileWndConfigRead<WORD>(stream);  // the list's version, not checked
    const DWORD count = FileWndConfigRead<DWORD>(stream);
    // One object serves all records, which works because ReadLayout sets every field and empties
    // the cells.
    VXFileWndLayout layout;
    for (DWORD i = 0; i < count; ++i) {
      ReadLayout(stream, tags, always, layout);
      // Reached only when the record was read to its end, so a half-filled layout never enters the
      // list.
      list.push_back(layout);
    }
    return true;
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(u"VXFileWndConfig::LoadLayouts: the list ends inside a record (") +
                                       CString(e.GetErrorMessage().c_str()) + u").",
                             __LINE__, kFileWndConfigSource);
  } catch (const std::exception& e) {
    COrvidaApp::LogToProgram(true, CString(u"VXFileWndConfig::LoadLayouts: ") + CString(e.what()), __LINE__,
                             kFileWndConfigSource);
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"VXFileWndConfig::LoadLayouts: ...", __LINE__, kFileWndConfigSource);
  }
  return false;
}

// The answer is always true; a failure comes as the stream's exception, with the layout then
// partly overwritten.
bool VXFileWndConfig::LoadLayout(CRKEngine5* engine, CRKFile& stream, SLayout& layout, bool forceTagLookup) {
  ReadLayout(stream, TagsOf(engine), forceTagLookup, layout);
  return true;
}

void VXFileWndConfig::ReadLayout(CRKFile& stream, const STags& tags, bool always, VXFileWndLayout& layout) {
  FileWndConfigRead<WORD>(stream);  // the record's version, not checked
  const CString identity = FileWndConfigRead<CString>(stream);
  // Tag ids hold only within one database. With the same identity the stored ids are kept and no
  // lookup is made, unless the caller forces it.
  const bool resolve = always || identity != tags.identity;
  stream >> layout.strId >> layout.strName >> layout.nFlags >> layout.strSortPreset;
  layout.nKind = static_cast<DWORD>(FileWndConfigRead<int>(stream));
  layout.nStyle = static_cast<DWORD>(FileWndConfigRead<int>(stream));
  stream >> layout.nSize >> layout.bThumbColumn >> layout.bStrongIcons;
  layout.nRatingDisplay = static_cast<DWORD>(FileWndConfigRead<int>(stream));
  stream >> layout.bColorBar >> layout.bStateIcons;
  layout.cells.clear();
  const DWORD count = FileWndConfigRead<DWORD>(stream);
  // Depends on the kind read above, so the kind has to precede the cells in the record.
  const size_t shown = layout.IsGrid() ? VXFileWndLayout::kMaxGridCells : VXFileWndLayout::kMaxThumbnailCells;
  VXFileWndCell cell;
  for (DWORD i = 0; i < count; ++i) {
    ReadCell(stream, tags, resolve, cell);
    // Cells beyond the limit are still read, because the next record starts right after the last
    // one. Of 15 cells in a thumbnail layout, 15 are read and the first 12 kept.
    if (layout.cells.size() < shown) layout.cells.push_back(cell);
  }
  layout.ClampToRanges();
}

void VXFileWndConfig::ReadCell(CRKFile& stream, const STags& tags, bool resolve, VXFileWndCell& cell) {
  FileWndConfigRead<WORD>(stream);  // the record's version, not checked
  stream >> cell.nSlot >> cell.strCaption >> cell.strText >> cell.nContent >> cell.nTagId;
  const CString tagKey = FileWndConfigRead<CString>(stream);
  cell.nAlign = static_cast<DWORD>(FileWndConfigRead<int>(stream));
  stream >> cell.nFontSize;
  cell.clrText = static_cast<COLORREF>(FileWndConfigRead<DWORD>(stream));
  stream >> cell.nFlags >> cell.strExtra1 >> cell.strExtra2 >> cell.strExtra3 >> cell.nWidth;
  // Stored contents from 65568 up are folded into the one tag content, or into 0 when the stored
  // tag id is 0. This looks at the id as stored, so it comes before the lookup that may change it.
  if (cell.nContent >= VXFileWndCell::kContentTagStoredFirst)
    cell.nContent = cell.nTagId ? VXFileWndCell::kContentTag : 0;
  // The key decides and the old id is dropped: with an empty key, no database or an unknown key
  // the cell ends with tag id 0.
  if (resolve && cell.nTagId) cell.nTagId = tags.idOf && !tagKey.IsEmpty() ? tags.idOf(tagKey) : 0;
}

// ---- writing

void VXFileWndConfig::StoreLayouts(const std::vector<VXFileWndLayout>& list, CRKEngine5* engine, CRKFile& stream) {
  StoreLayouts(list, TagsOf(engine), stream);
}

void VXFileWndConfig::StoreLayouts(CRKEngine5* engine, CRKFile& stream, const std::vector<SLayout>& list) {
  StoreLayouts(list, TagsOf(engine), stream);
}

void VXFileWndConfig::StoreLayout(CRKEngine5* engine, CRKFile& stream, const SLayout& layout) {
  WriteLayout(stream, TagsOf(engine), layout);
}

// The size of each number in the stream follows from its C++ type, so the casts here and in the
// Write methods fix the format and must match the types the reader names.
void VXFileWndConfig::StoreLayouts(const std::vector<VXFileWndLayout>& list, const STags& tags, CRKFile& stream) {
  stream << kMagic << kVersion << static_cast<int>(list.size());
  for (const VXFileWndLayout& layout : list) WriteLayout(stream, tags, layout);
}

// The identity is repeated in every record, so each can be read alone by LoadLayout. The reader
// ignores the version, so a field added or moved here needs the same change in ReadLayout.
void VXFileWndConfig::WriteLayout(CRKFile& stream, const STags& tags, const VXFileWndLayout& layout) {
  stream << kVersion << tags.identity << layout.strId << layout.strName << layout.nFlags << layout.strSortPreset
         << static_cast<int>(layout.nKind) << static_cast<int>(layout.nStyle) << layout.nSize << layout.bThumbColumn
         << layout.bStrongIcons << static_cast<int>(layout.nRatingDisplay) << layout.bColorBar << layout.bStateIcons
         << static_cast<UINT>(layout.cells.size());
  for (const VXFileWndCell& cell : layout.cells) WriteCell(stream, tags, cell);
}

void VXFileWndConfig::WriteCell(CRKFile& stream, const STags& tags, const VXFileWndCell& cell) {
  // A cell with content 0 drops its tag: id 0 and an empty key are stored, though the cell in
  // memory keeps its id.
  const UINT tagId = cell.nContent ? cell.nTagId : 0;
  // Without a database the id goes out with an empty key, and a reader that looks tags up again
  // then sets it to 0.
  const CString tagKey = tagId && tags.keyOf ? tags.keyOf(tagId) : CString();
  stream << kVersion << cell.nSlot << cell.strCaption << cell.strText << cell.nContent << tagId << tagKey
         << static_cast<int>(cell.nAlign) << cell.nFontSize << static_cast<DWORD>(cell.clrText) << cell.nFlags
         << cell.strExtra1 << cell.strExtra2 << cell.strExtra3 << cell.nWidth;
}

// ---- markup attributes

CString VXFileWndConfig::GetAlignmentName(const SLayoutCell& cell) {
  switch (cell.nAlign) {
    case VXFileWndCell::eAlignLeft:
      return u"Left";
    case VXFileWndCell::eAlignCenter:
      return u"Center";
    case VXFileWndCell::eAlignRight:
      return u"Right";
    default:
      return CString();
  }
}

CString VXFileWndConfig::GetFontSizeAttribute(const SLayoutCell& cell) {
  if (cell.nFontSize <= 0) return CString();
  CString attribute;
  attribute.Format(u"FontSize='%s'", CMarkupHelper::FormatFontSize(cell.nFontSize, nullptr).GetString());
  return attribute;
}

CString VXFileWndConfig::GetForegroundAttribute(const SLayoutCell& cell, COLORREF defaultColor) {
  // The flag decides, not the colour value, since 0 is black and a valid choice of its own.
  const COLORREF color = (cell.nFlags & VXFileWndCell::eFlagOwnColor) ? cell.clrText : defaultColor;
  CString attribute;
  attribute.Format(u"Foreground='%s'", CRKPaintManager::HTMLColor(color).GetString());
  return attribute;
}
