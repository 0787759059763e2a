#pragma once
// CRKThesHierWnd: the keyword hierarchy of the thesaurus in the keywords
// window, where the chosen files' keywords are marked (1 on all files, 2
// on some, 0 marked for removal) and one element can be selected.
//
// User-interface thread only; a child of the keywords window, which owns
// it. The element ids are the thesaurus's; a selection of an element the
// thesaurus no longer has is refused.
#include <vector>

#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
struct SAppEvent;

class CRKThesHierWnd : public CWnd {
 public:
  // A keyword marked in the tree.
  struct SKeyword {
    enum : int { eMarkRemoved = 0, eMarkAll = 1, eMarkSome = 2 };
    CString strText;
    bool bPartial = false;
    DWORD nReserved = 0;
    int nMark = eMarkAll;
  };

  explicit CRKThesHierWnd(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner) {}
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void SetKeywords(const std::vector<SKeyword>& keywords);
  const std::vector<SKeyword>& GetKeywords() const { return m_keywords; }
  // Selects and shows the element; false when the thesaurus lacks it.
  bool SelectElem(const CString& strElemID, int nReserved);
  // The selected element's id; false when none is selected.
  bool GetSelectedElem(CString& strElemID) const;
  void OnAppEvent(const SAppEvent& event);

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CRKControlKeywordsWnd* m_pOwner;
  std::vector<SKeyword> m_keywords;
  CString m_strSelected;
};
