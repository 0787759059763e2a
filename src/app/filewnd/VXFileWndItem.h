#pragma once
// VXFileWndItem: one file as the file window shows it, in display order:
// its copy of the catalogue record, the flags the window and its painters
// share (VXFileWndItemBase), where its row and cell lie, and the loading of
// what the painters draw: the cell texts of the window's active layout, the
// header and footer markup of a panel or the column pages of a grid row,
// the state icons and the relation flags, each read from the engine
// lazily, on the first paint after it went stale. The window owns its
// items and deletes them when it is emptied; a pointer to an item (or to
// its record) is valid only until then.
//
// Cell texts are XML-escaped as they are made, the values a markup cell's
// variables give included: a file's metadata never becomes markup. Only
// the layout's own markup and the decoration tags stay markup.
//
// User-interface thread only. Error rule: the loaders answer false (and
// leave the texts empty) when the file cannot be read; they log only a
// markup cell that does not expand, at log detail above 9; nothing throws.
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "src/app/filewnd/VXFileWndItemBase.h"

class CRKEngine5;
class VXFileWnd;
struct VXFileWndCell;
struct VXFileWndLayout;

class VXFileWndItem : public VXFileWndItemBase {
 public:
  // The window's relation state (m_nRelationState): the relation manager's
  // version status bits and whether the file is in a stack.
  enum ERelationState : DWORD { eRelHasVersions = 0x1, eRelVersion = 0x2, eRelStackMember = 0x8 };
  // Content codes of a cell with a meaning of their own here.
  static constexpr int kContentScore = 40, kContentPath = 1035, kContentBaseName = 1054, kContentCrop = 65566,
                       kContentTagsFirst = 65546;

  VXFileWndItem() = default;
  explicit VXFileWndItem(const CRKCatFile5& file) : m_file(file) { m_nFileID = file.Oid(); }
  VXFileWndItem(VXFileWnd* window, const CRKCatFile5& file) : VXFileWndItem(file) { m_pWnd = window; }

  // The painters' own data is stale: read again before the next paint.
  void Refresh() { m_bStale = true; }
  // The file changed in the catalogue: its texts, rating and label are read
  // again with its icon states before the next paint (a paint reads them
  // only once otherwise), and its thumbnail is asked for again: a paint
  // that found none, nor any to come, stopped asking, and the change may be
  // the thumbnail itself.
  void Reread() {
    m_bDataLoaded = false;
    m_bStale = true;
    m_bThumbWanted = true;
  }

  void Layout(VXFileItemPaintManager* paint, bool resetData) override;
  void EnsureMarkup() override;
  void InvalidateState() override;
  void InvalidateRelations() override;
  void UpdateState() override;
  void BuildPanelMarkup() override;
  void BuildGridMarkup() override;

  // The texts of the active layout's cells, in cell order; the metadata is
  // read only when a cell's code asks for it. False when the file, its
  // place or its folder cannot be read, or its metadata cannot be loaded.
  bool LoadCellTexts();
  void LoadRelationState();
  // The state of a file in no link and no stack, as LoadRelationState would
  // read it, for a caller that has looked that up for many files at once.
  void ClearRelationState();
  // Prefix, the bold, italic and underline tags of the cell's flags, the
  // text, the closing tags, postfix; an empty text stays empty.
  static CString DecorateCellText(const CString& text, const VXFileWndCell& cell);

  // ---- the window's fields
  int m_nRow = -1;  // index into the window's rows; first, beside m_bStale of the base
  VXFileWnd* m_pWnd = nullptr;  // not owned; the window that owns the item
  CRKCatFile5 m_file;
  UINT m_nGroupNo = 0;  // the load's number of the item's group
  DWORD m_nRelationState = 0;
  int m_nShellIcon = -1;
  bool m_bThumbWanted = true;
  bool m_bDimmed = false;
  // The item's slot in the window's list (VXFileWndItemList); none outside one.
  UINT m_nListSlot = 0xFFFFFFFFu;

 private:
  const VXFileWndLayout* ActiveLayout() const;
  CRKEngine5* Engine() const;
  void ResetStateIcons();
  void UpdatePlaceIcons(CRKEngine5& engine, DWORD state);
  void UpdateMarkIcons(CRKEngine5& engine, DWORD state);
  bool UpdateCollectionIcons(CRKEngine5& engine);
  bool LoadForMarkup();
  int RowHeight(const VXFileWndLayout& layout, size_t first, size_t last, int lineHeight) const;
  void AppendTextBlock(CString& page, const VXFileWndLayout& layout, size_t index, const CString& placement,
                       const CString& wrap, COLORREF defaultColor, const CString& defaultForeground) const;
  // The header and footer pages: the layout's fixed markup, made once for
  // the items of the same layout, width, line height and colour, around
  // this item's texts.
  void BuildPanelPages(const VXFileWndLayout& layout, int width, int lineHeight, COLORREF color);
  // The cell texts by content code (VXFileWndItemTexts.cpp).
  struct STextSources;
  bool LoadLabelAndRating(const VXFileWndLayout& layout, int codes, STextSources& sources);
  CString CellText(const VXFileWndCell& cell, STextSources& sources);
  CString MarkupCellText(const VXFileWndCell& cell);
  CString PlainCellText(const VXFileWndCell& cell, STextSources& sources);
  CString PrintSizeText(bool centimetres, STextSources& sources);
  CString DateOrPlaceText(const VXFileWndCell& cell, STextSources& sources);
  CString TagText(const VXFileWndCell& cell, STextSources& sources);
};
