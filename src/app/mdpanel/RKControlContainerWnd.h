#pragma once
// CRKControlContainerWnd: the window of the metadata and keywords side panes
// that stacks the metadata panels. RKControlContainerWnd.cpp holds the part
// every tag control and check list reads: the palette (colours of the
// application settings, lightened and darkened), the width of the label
// column and the protection flags; the metadata store, the display values
// of the chosen files and the display language the tag controls load from
// and store into, and the write permission of a tag control; and the
// stored layouts. RKControlContainerWndPanels.cpp builds, lays out and paints the
// panels of a layout, runs the timers and events and the clipboard;
// RKControlContainerWndValues.cpp loads and merges the chosen files' values and
// writes the edits back; RKControlContainerWndKeys.cpp moves the keyboard
// focus through the tag controls, finds text over the panels and scrolls.
//
// User-interface thread only. The palette is valid from construction
// (LoadColors runs there) and after every LoadColors. Failures of stored
// layouts, the clipboard and saving are logged with the source
// "RKControlContainerWnd"; the container stays usable.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/metabase/VXMetabase.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CRKControlBase;
class CRKEngine5;
class CRKMBControl;
struct SPanelRecord;
class CRKControlPanel;
class CRKPanelLayout;
class VXMDTemplate;
class VXThesaurus;
struct SAppEvent;

class CRKControlContainerWnd : public CWnd {
 public:
  // See RKControlContainerWndMerge.h.
  struct SMergeIndex;
  // The palette in member order; the brushes are made from their colours.
  struct SPalette {
    COLORREF crBackground{};
    COLORREF crBackgroundSelected{};
    COLORREF crFrameLight{};
    COLORREF crFrameDark{};
    COLORREF crText{};
    COLORREF crHighlight{};
    COLORREF crTextDimmed{};
    COLORREF crBackgroundSelectedDark{};
    COLORREF crControlBackground{};
    COLORREF crBackgroundLight{};
    COLORREF crControlText{};
    COLORREF crTextLight{};
    COLORREF crFindHighlight{};
    COLORREF crTextDark{};
    // Three caption and body pairs of the panels.
    COLORREF crPanelBack[3]{};
    COLORREF crPanelText[3]{};
  };
  // Protection flags: bit 0 any XMP-mapped tag is protected, then by the
  // tag's family.
  static constexpr DWORD kProtectAny = 0x1, kProtectIPTC = 0x80, kProtectEXIF = 0x100, kProtectGPS = 0x200,
                         kProtectPDF = 0x400, kProtectAll = 0x781;

  CRKControlContainerWnd();
  ~CRKControlContainerWnd() override;

  // Reads the five panel colours of the application settings and derives
  // the rest of the palette and its brushes.
  void LoadColors();
  const SPalette& GetPalette() const { return m_palette; }
  CBrush* GetBackgroundBrush() { return &m_brBackground; }
  CBrush* GetControlBrush() { return &m_brControl; }

  int GetLabelWidth() const { return m_nLabelWidth; }
  // The width the panels are laid out at: the client's less the vertical
  // scroll bar, which lies over the client's right edge (a window here has
  // no frame for it), so no row runs on under the bar.
  int GetPanelsWidth() const;
  DWORD GetProtectionFlags() const { return m_nProtectionFlags; }
  // The label column and the protection as the container's layout and its
  // engine option would set them.
  void SetLayoutForTesting(int nLabelWidth, DWORD nProtectionFlags);

  // ---- the values the tag controls work on
  // The store is not owned; the display language follows it until one is set.
  void SetMetabase(VXMetabase* pMetabase) { m_pMetabase = pMetabase; }
  VXMetabase* GetMetabase() const { return m_pMetabase; }
  CString GetDisplayLanguage() const;
  void SetDisplayLanguage(const CString& strLangID) { m_strDisplayLanguage = strLangID; }
  // The merged values of the chosen files; null while none are loaded.
  VXMetabase::CTagValues* GetDisplayValues() { return m_displayValues ? &*m_displayValues : nullptr; }
  void SetDisplayValues(const VXMetabase::CTagValues& values) { m_displayValues.emplace(values); }
  void ClearDisplayValues() { m_displayValues.reset(); }
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }
  // The separator of a repeatable tag's values in one text (";" without a store).
  CString GetValueSeparator() const;
  // The values of each chosen file and the focused one (0: none).
  void SetFileValues(std::map<UINT, VXMetabase::CTagValues> values) { m_fileValues = std::move(values); }
  const std::map<UINT, VXMetabase::CTagValues>& GetFileValues() const { return m_fileValues; }
  UINT GetFocusedFile() const { return m_nFocusedFile; }
  void SetFocusedFile(UINT nFile) { m_nFocusedFile = nFile; }
  // Dates and times with a zone shown in the computer's local time.
  bool GetLocalTime() const { return m_bLocalTime; }
  void SetLocalTime(bool bOn) { m_bLocalTime = bOn; }
  // The thesaurus of completion and history; the store's engine's unless set.
  VXThesaurus* GetThesaurus() const;
  void SetThesaurus(VXThesaurus* pThesaurus) { m_pThesaurus = pThesaurus; }

  // ---- write permission of a tag control
  // A tag mapped into XMP from EXIF, IPTC, GPS or PDF (control flags
  // 0xF00000) while protection bit 0 is set.
  static bool IsProtectedTag(const CRKControlBase* pControl);
  // False for a protected mapped tag; else whether the chosen files'
  // formats can take the tag's family (EXIF and GPS, IPTC, PDF by the
  // control's tag key).
  bool CanWriteTag(const CRKControlBase* pControl) const;
  // Which families the chosen files' metadata options let the panel write.
  void SetWritableFamilies(bool bEXIF, bool bIPTC, bool bPDF);

  // ---- keyboard focus (RKControlContainerWndKeys.cpp)
  // Ends the edit of the active control, then edits another: 0 the first
  // editable control of the first expanded panel that has one, 1 the last
  // of the last; 2 the next and 3 the previous control of the active one's
  // panel, wrapping round inside it; a panel of fewer than two controls, or
  // none editable, hands on to the next (previous) expanded panel, wrapping
  // round the panels. Editable: the read-only flag 0x400 is clear. Without
  // an active control 2 acts as 0 and 3 as 1. False when no control took
  // the focus.
  virtual bool MoveFocus(int nHow);
  // Ends any edit and edits the first editable control of the first
  // expanded panel that can take the focus.
  virtual void ActivateFirstControl();
  // The first control of the panels that has the focus mark, or null.
  CRKMBControl* GetActiveControl() const;
  // Gives the control the focus mark and scrolls it into view: a control
  // not wholly shown comes to 8 pixels below the window's top.
  void EnsureVisible(CRKMBControl* pControl);
  // Scroll-bar line, mouse-wheel notch base and the margin above a control
  // or hit scrolled into view.
  static constexpr int kScrollLine = 8, kScrollMargin = 8;

  // ---- the working layout and what the sections ask of the container
  // The layout the sections read and change; the container's own when it
  // was made for a host, else the one set (not owned); null: none.
  CRKPanelLayout* GetWorkingLayout() const { return m_pWorkingLayout; }
  void SetWorkingLayout(CRKPanelLayout* pLayout) { m_pWorkingLayout = pLayout; }
  // Lays the panels out again: the label width from the working layout's
  // ratio (0.1 to 0.9) and the client width, the panels stacked at their
  // ideal heights, the scroll range their total (the position kept with
  // bKeepScroll, else 0).
  virtual void RecalcLayout(bool bKeepScroll);
  // Writes the working layout into the stored list under the name, or
  // (empty) under the current layout name; false when it could not be stored.
  virtual bool StoreCurrentLayout(const CString& strName);
  // Ends the in-place edit of every panel.
  virtual void EndEditing(bool bCancel);
  // What a section tells the container: "CRKControlPanelMsg" is sent with
  // wParam 0 and lParam pointing to this record (code 0 or 1 after a
  // section collapsed or expanded: its new collapsed flag).
  struct SPanelNotify {
    DWORD nPanelID;
    CRKControlPanel* pPanel;
    int nCode;
    int nValue;
  };
  static UINT PanelMessage();

  // ---- what the metadata and keywords side panes ask of the container
  using CLayouts = std::vector<std::unique_ptr<CRKPanelLayout>>;
  // The container of a host: the owner number and the kind (0 metadata
  // pane, 10 keywords pane) name the stored layouts; the kind picks the
  // default layout and the file limit. The stored layout of the working
  // layout's name is copied into it.
  CRKControlContainerWnd(int nOwner, CRKEngine5* pEngine, int nKind);
  int GetKind() const { return m_nKind; }
  CRKEngine5* GetEngine() const { return m_pEngine; }
  // The metadata language; the panels are rebuilt on it.
  virtual void SetLanguage(const CString& strLangID);
  // The chosen files and the focused one (0: none); the values load 200 ms
  // later, unless the files are those shown and bForce is not set.
  virtual void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bForce);
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  // No files and no values shown.
  virtual void ClearValues();
  // Loads, merges and shows the values of the files (timer 1 runs it).
  void InnerSetValues(const std::vector<UINT>& fileIds, UINT nFocusFileId);
  // The panels show the display values again, the scroll position kept.
  void ApplyValues();
  // Every panel's edits into the display values, then a copy of them.
  void CollectValues(VXMetabase::CTagValues& values);
  // A value of a panel was changed and not yet written.
  virtual bool IsModified() const;
  // Writes the modified values of all panels for all chosen files; false
  // when they could not be written (the edits then stay for another try).
  virtual bool WriteBack(int nPanel, int nFlags);
  // Every panel forgets its edits.
  virtual void RefreshPanels();
  // The layout of the name; null selects the default layout. False when
  // no layout has the name.
  virtual bool SelectLayout(LPCWSTR pszName);
  // The name of the layout the panels follow (empty: none).
  virtual CString GetLayoutName() const;
  virtual bool HasPanels() const { return !m_panels.empty(); }
  int GetPanelCount() const { return static_cast<int>(m_panels.size()); }
  CRKControlPanel* GetPanel(int nIndex) const { return m_panels[static_cast<size_t>(nIndex)].get(); }
  // The stored layouts into the list (the settings value, else the
  // presets' "system.rkmdl", else one default layout, stored at once), and
  // the list stored.
  virtual bool LoadLayouts(CLayouts& layouts);
  virtual bool SaveLayouts(const CLayouts& layouts);
  // The key of the stored layouts, "md.panellayouts.<owner>.<kind>".
  CString LayoutSettingsKey() const;
  // Copies the layout into the working layout and builds its panels for
  // the focused file; panels whose visible list is unchanged are kept.
  void BuildPanels(const CRKPanelLayout& layout);
  // The ids of the panel records built last, in layout order.
  const std::vector<CString>& GetVisiblePanelIds() const { return m_visibleIds; }
  // The current layout offers finding text in its panels.
  virtual bool SupportsFind() const { return m_bSearchable; }
  // Find over the expanded searchable panels (RKControlContainerWndKeys.cpp):
  // a first search starts anew at the first (forwards) or last panel, a
  // continued one at the panel of the last hit, walking towards the end
  // (or the start) without wrapping. A hit not wholly shown is scrolled to
  // 8 pixels below the window's top. No hit: false, and the find state is
  // reset, so that the next request starts from the first panel again.
  virtual bool FindFirst(bool bForward, const CString& strText);
  virtual bool FindNext(bool bForward, const CString& strText);
  // The find position to 0, 0 and every panel's find marks gone.
  virtual void EndFind();
  // The hosts' name for ending the find.
  virtual void ClearFind() { EndFind(); }
  // The panel of the last hit (null: none) and the position inside it.
  CRKControlPanel* GetFindPanel() const { return m_pFindPanel; }
  __int64 GetFindPosition() const { return m_nFindPos; }
  // The values as a template on the clipboard (format 521) beside their
  // text; the template of the clipboard into the panels as edits. False
  // when nothing was copied or pasted.
  bool CopyToClipboard();
  bool PasteFromClipboard();
  virtual bool CopyValues() { return CopyToClipboard(); }
  virtual bool PasteValues() { return PasteFromClipboard(); }
  // Every panel adds its values to the template; false at the first failure.
  bool CollectTemplate(VXMDTemplate& tmpl);
  virtual bool AddValuesToTemplate(VXMDTemplate& tmpl) { return CollectTemplate(tmpl); }
  // The hosts' name for starting to edit.
  virtual void FocusFirstEditable() { ActivateFirstControl(); }
  // The panels' collapsed states and scroll position into the layout.
  virtual void StoreState() {}
  virtual int OnAppEvent(const SAppEvent& event);
  // Lays the panels out at their ideal heights below each other.
  virtual void PositionPanels();
  virtual void OnSettingsChanged();
  virtual void Relayout() { RecalcLayout(true); }
  // A panel edits in place.
  virtual bool IsBusy() const;
  // Chosen files wait for background work; the last load was put off.
  bool HasPendingFiles() const { return m_bPending; }
  bool IsLoadingDeferred() const { return m_bDeferred; }
  // The values shown are the focused file's alone: too many files chosen.
  bool HasTooManyFiles() const { return m_bTooMany; }
  // The files merged at most: 1000, 2000 in the keywords pane.
  int FileLimit() const { return m_nKind == 10 ? 2000 : 1000; }
  // The clipboard format of copied values.
  static constexpr UINT kClipboardFormat = 0x209;
  // The container's timers: 1 loads the values of the chosen files, 2
  // saves after a delay, 3 lays out again after resizing.
  static constexpr UINT_PTR kTimerReload = 1, kTimerLoad = 2, kTimerRelayout = 3;
  // For tests: the next save's clipboard template cannot be stored.
  static void FailTemplateStoreForTesting(bool bFail);
  // For tests: an application event armed the reload since the last load.
  bool IsReloadArmedForTesting() const { return m_bReloadArmed; }
  // For tests: the once-per-run messages of too many files not yet shown.
  static void ResetTooManyMessagesForTesting();

 protected:
  // Clips its children and siblings, scrolls, and is a control parent.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 private:
  SPalette m_palette;
  CBrush m_brBackground;
  CBrush m_brControl;
  int m_nLabelWidth{};
  DWORD m_nProtectionFlags{};
  VXMetabase* m_pMetabase = nullptr;
  CString m_strDisplayLanguage;
  std::optional<VXMetabase::CTagValues> m_displayValues;
  bool m_bReadOnly = false;
  std::map<UINT, VXMetabase::CTagValues> m_fileValues;
  UINT m_nFocusedFile = 0;
  bool m_bLocalTime = false;
  VXThesaurus* m_pThesaurus = nullptr;
  bool m_bWriteEXIF = true, m_bWriteIPTC = true, m_bWritePDF = true;
  CRKPanelLayout* m_pWorkingLayout = nullptr;
  std::vector<UINT> m_fileIds;

  void DestroyPanels();
  // The label column at the width: the layout's share of it, widened to
  // what the widest label beside a value needs, at most 90% of it.
  int LabelColumnWidth(int nWidth) const;
  // ---- navigation, find and scrolling (RKControlContainerWndKeys.cpp)
  int PanelIndex(const CRKControlPanel* pPanel) const;
  // The panel's top in the stacked content, before scrolling.
  int PanelContentTop(const CRKControlPanel* pPanel) const;
  // The first (or last) editable control of the panel when it takes part.
  CRKMBControl* PanelEdge(CRKControlPanel& panel, bool bFirst, bool bMustFocus) const;
  CRKMBControl* EdgeControl(bool bFirst, bool bMustFocus) const;
  CRKMBControl* StepControl(CRKMBControl* pActive, bool bNext) const;
  // The content rows top .. bottom shown; else scrolled to top - 8.
  void ScrollIntoView(int nTop, int nBottom);
  // The scroll position set (within the range), panels moved, repainted.
  void ScrollTo(int nPos);
  bool RunFind(bool bForward, const CString& strText, bool bFirst);
  void ResetFind();
  void OnKeyDownKeys(UINT nChar);
  void OnVScrollKeys(UINT nCode);
  void OnMouseWheelKeys(short zDelta);
  void AddTagControls(CRKControlPanel& panel, const SPanelRecord& record, int nWidth, int& nNextID, bool bProtect);
  CRKControlPanel* MakePanel(const SPanelRecord& record);
  void OnTimerFired(UINT_PTR nID);
  void Paint(HDC hdc);
  bool IsPendingFile(UINT nFile, bool bMutableToo) const;
  void MergeFile(UINT nFile, const VXMetabase::CTagValues& values, bool& bEmptyMet);
  bool MergeRepeatable(UINT tag, const std::vector<VXMetabase::STagValue>& ownValues);
  bool MarkAllMixed(UINT tag);
  void ShowTooManyFiles();
  bool SaveGeneral(const VXMetabase::CTagValues& values);
  void ShowMessage(const char16_t* pszID);

  int m_nOwner = 0;
  CRKEngine5* m_pEngine = nullptr;
  int m_nKind = 0;
  std::unique_ptr<CRKPanelLayout> m_pOwnedLayout;
  std::vector<UINT> m_neededTags;
  CString m_strLayoutName;
  std::vector<CString> m_visibleIds;
  std::vector<std::unique_ptr<CRKControlPanel>> m_panels;
  int m_nTotalHeight = 0;
  std::vector<UINT> m_fileSet;
  bool m_bPending = false;
  bool m_bDeferred = false;
  bool m_bTooMany = false;
  bool m_bSearchable = false;
  bool m_bReloadArmed = false;
  // Where the last hit lies in its panel (-1: reset) and its panel.
  __int64 m_nFindPos = -1;
  CRKControlPanel* m_pFindPanel = nullptr;
  // The display values as loaded, before any edit: what the user added to
  // and removed from a repeatable tag is told apart from them.
  std::optional<VXMetabase::CTagValues> m_loadedValues;
  // Whether each tag met while merging is repeatable, looked up once a load.
  std::map<UINT, bool> m_repeatableTags;
  // The shown values of the repeatable tags indexed while many files are
  // merged (RKControlContainerWndMerge.h); dropped at each load.
  std::map<UINT, std::unique_ptr<SMergeIndex>> m_mergeIndex;
};
