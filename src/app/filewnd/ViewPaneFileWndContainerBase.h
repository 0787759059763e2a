#pragma once
// CViewPaneFileWndContainerBase: the base of the side panes that follow the
// active file window (preview, metadata, filter, history and the others).
// The database view owns them and binds each to the container of the file
// window of its focused client's selected tab, or to none. This is the
// binding alone; what the panes show comes with the panes themselves.
//
// GUI thread only; the container is borrowed and outlives the binding
// (the view rebinds before a container goes). Nothing here fails.
#include "src/app/panes/RKPaneBase.h"

class VXFileWndContainerBase;

class CViewPaneFileWndContainerBase : public CRKPaneBase {
 public:
  // Null binds the pane to no container.
  virtual void SetContainer(VXFileWndContainerBase* pContainer) { m_pContainer = pContainer; }
  VXFileWndContainerBase* GetContainer() const { return m_pContainer; }

 private:
  VXFileWndContainerBase* m_pContainer = nullptr;  // not owned
};
