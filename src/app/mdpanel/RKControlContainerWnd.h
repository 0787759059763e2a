#pragma once
// CRKControlContainerWnd: the window of the metadata and keywords side panes
// that stacks the metadata panels. This file holds the part every tag control
// and check list reads: the palette (colours of the application settings,
// lightened and darkened), the width of the label column and the protection
// flags; the metadata store, the display values of the chosen files and the
// display language the tag controls load from and store into, and the
// write permission of a tag control. Building the panels from layouts,
// loading and writing values are the container's own further parts.
//
// User-interface thread only. The palette is valid from construction
// (LoadColors runs there) and after every LoadColors; nothing here fails.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/metabase/VXMetabase.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CRKControlBase;
class CRKControlPanel;
class CRKPanelLayout;
class VXMDTemplate;
class VXThesaurus;
struct SAppEvent;

class CRKControlContainerWnd : public CWnd {
 public:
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

  // Moves the keyboard focus between the tag controls of all panels: 0 the
  // first editable control, 1 the last, 2 the next, 3 the previous. The
  // panels and their focus order belong to the container's building part;
  // until a container holds panels, nothing moves and the answer is false.
  virtual bool MoveFocus(int nHow);

  // ---- the working layout and what the sections ask of the container
  // The layout the sections read and change (not owned); null: none.
  CRKPanelLayout* GetWorkingLayout() const { return m_pWorkingLayout; }
  void SetWorkingLayout(CRKPanelLayout* pLayout) { m_pWorkingLayout = pLayout; }
  // Lays the panels out again. This part sets the label width from the
  // working layout's ratio and the client width; stacking, sizing and
  // scrolling the panels belong to the container's building part.
  virtual void RecalcLayout(bool bRepaint);
  // Stores the layouts, under the name or (empty) as the working one. The
  // stored layouts belong to the container's layout part: until it is
  // there nothing is stored and the answer is false.
  virtual bool StoreCurrentLayout(const CString& strName);
  // Ends the in-place edit of every panel; the container knows its panels
  // from its building part, until then there is nothing to end.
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
  // The stacking, loading and writing of the panels belong to the
  // container's building part; until it is there the container holds no
  // panel, and each answer below is that of a container without panels:
  // nothing is modified, found, copied or stored, and no layout exists.
  using CLayouts = std::vector<std::unique_ptr<CRKPanelLayout>>;
  // The metadata language; the building part rebuilds the panels on it.
  virtual void SetLanguage(const CString& strLangID) { SetDisplayLanguage(strLangID); }
  // The chosen files and the focused one (0: none); bKeepScroll keeps
  // the panels where they were scrolled to.
  virtual void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bKeepScroll);
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  // No files and no values shown.
  virtual void ClearValues();
  // A value of a panel was changed and not yet written.
  virtual bool IsModified() const { return false; }
  // Writes the modified values of all panels (0, 0); false when one failed.
  virtual bool WriteBack(int nPanel, int nFlags);
  // The panels read the values of the chosen files again.
  virtual void RefreshPanels() {}
  // The layout of the name; null or a name no layout has selects the
  // default layout. False when no layout could be selected.
  virtual bool SelectLayout(LPCWSTR pszName);
  // The name of the layout the panels follow (empty: none).
  virtual CString GetLayoutName() const;
  virtual bool HasPanels() const { return false; }
  // The stored layouts into the list, and the list stored.
  virtual bool LoadLayouts(CLayouts& layouts);
  virtual bool SaveLayouts(const CLayouts& layouts);
  // The current layout offers finding text in its panels.
  virtual bool SupportsFind() const { return false; }
  virtual bool FindFirst(bool bForward, const CString& strText);
  virtual bool FindNext(bool bForward, const CString& strText);
  virtual void ClearFind() {}
  // Through the clipboard format 0x209; false when nothing was copied or pasted.
  virtual bool CopyValues() { return false; }
  virtual bool PasteValues() { return false; }
  // Every panel adds its values to the template; false at the first failure.
  virtual bool AddValuesToTemplate(VXMDTemplate& tmpl);
  // The keyboard focus into the first editable control.
  virtual void FocusFirstEditable() { MoveFocus(0); }
  // The panels' collapsed states and scroll position into the layout.
  virtual void StoreState() {}
  virtual int OnAppEvent(const SAppEvent& event);
  // The clipboard format of copied values.
  static constexpr UINT kClipboardFormat = 0x209;
  // The container's timers: 1 reloads the stored values, 2 loads the chosen files.
  static constexpr UINT_PTR kTimerReload = 1, kTimerLoad = 2;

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
};
