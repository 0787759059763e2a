#pragma once
// CRKThumbTip: the tool-tip context of items that stand for a set of files
// (a folder, a category, a point on the timeline): a grid of up to four
// columns of the files' thumbnails with a footer text under it, written as
// a markup page over thumbnails composed into one strip and registered in a
// private image manager. The owning window feeds it file ids and a text
// when a tip is about to show and hands GetMarkup to the kit as the tool's
// text; with the markup tip style (7) its own tip window measures and draws
// the page.
//
// The images are built again only when the set of ids changes (not their
// order), the settings are loaded again, or asked; the page is written anew
// on every call. User-interface thread only; nothing here throws: a failure
// while composing is logged and the tip keeps what was built.
#include <memory>
#include <vector>

#include "ui/XTPToolTip.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"

class CXTPImageManager;
class CXTPMarkupContext;
class CXTPMarkupUIElement;

class CRKThumbTip : public CXTPToolTipContext {
 public:
  struct SLayout {
    UINT nMaxColumns = 4;
    UINT nFixedRows = 0;  // 0: computed
    int nThumbWidth = 60, nThumbHeight = 60;
    int nMarginX = 2, nMarginY = 2;
    COLORREF clrBackground = RGB(0, 0, 0);
    COLORREF clrCellBackground = RGB(0, 0, 0);
    COLORREF clrCellBorder;
    int nCellBorder = 1;
    COLORREF clrFooterText = RGB(0xFF, 0xFF, 0xFF);
    bool bOwnBackground = false;
    SLayout();
  };
  // The thumbnails' image ids start here: above the program's own markup
  // images in the kit's global image manager (100 to 206), and markup
  // names pictures by numbers up to 10000. A raw footer that shows images
  // gets the global images in the private manager, and the thumbnails
  // then start above the highest of them that markup can name.
  static constexpr int kFirstImageId = 1000;
  static constexpr UINT kMarkupLastImageId = 10000;
  static constexpr XTPToolTipStyle kMarkupStyle = xtpToolTipMarkup;

  CRKThumbTip();
  ~CRKThumbTip() override;

  // The owner keys (cleared by LoadSettings) and flag are the owner's.
  LONG m_nOwnerKey1 = 0, m_nOwnerKey2 = 0;
  bool m_bOwnerFlag = false;

  // The layout from the settings; the images are built again next time.
  virtual void LoadSettings();
  virtual void SetDpiAware(bool bDpiAware);
  virtual void SetMaxTipWidth(int nWidth);
  // A list of another size, or with an id the current one lacks, replaces
  // it and marks the images for building; the same ids in another order
  // change nothing.
  virtual void SetFileIds(const std::vector<UINT>& ids);
  // The footer: markup already when raw, else escaped. A raw footer that
  // starts or stops showing images marks the images for building.
  virtual void SetText(const CString& strText, bool bRaw);
  virtual const CString& GetMarkup();
  virtual UINT GetRowCount() const;
  virtual UINT GetColumnCount() const;
  virtual void BuildImages();
  // Style 7: the context's own markup tip window; else the base's.
  CWnd* CreateToolTip(CWnd* pOwner) override;

  const SLayout& Layout() const { return m_layout; }
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  bool AreImagesDirty() const { return m_bImagesDirty; }
  int GetFirstImageId() const { return m_nFirstImageId; }
  CXTPMarkupContext* GetThumbMarkupContext() const { return m_markupContext; }
  CXTPImageManager* GetThumbImageManager() const { return m_imageManager.get(); }

  // The tip window of style 7: sizes and draws the parsed page.
  class CRKMarkupToolTip : public CXTPToolTipContextToolTip {
   public:
    explicit CRKMarkupToolTip(CRKThumbTip* pOwner);
    ~CRKMarkupToolTip() override;
    CSize GetToolSize(TOOLITEM* pItem) override;
    void DrawEntry(CDC* pDC, TOOLITEM* pItem, CRect rc) override;
    void DrawBackground(CDC* pDC, TOOLITEM* pItem, CRect rc) override;

   private:
    friend class CRKThumbTip;
    void ReleaseElement();
    CRKThumbTip* m_pOwner;
    CXTPMarkupUIElement* m_pElement = nullptr;
  };

 private:
  void ComposeImages();
  bool FooterShowsImages() const;
  CString CellsMarkup() const;

  std::unique_ptr<CXTPImageManager> m_imageManager;
  CXTPMarkupContext* m_markupContext = nullptr;
  SLayout m_layout;
  std::vector<UINT> m_fileIds;
  CString m_strText;
  bool m_bRawText = false;
  int m_nFirstImageId = kFirstImageId;
  bool m_bImagesDirty = true;
  CString m_strMarkup;
};
