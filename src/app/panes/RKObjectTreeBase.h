#pragma once
// CRKObjectTreeBase: what the three trees of database objects with check
// boxes share (the collection, folder and category trees): five colour
// properties that the trees draw with and their hosts set from their own
// scheme, and the strip of check-box state images all three show.
//
// The cells of the strip are the state image indexes the trees put into
// their items' state bits, so their order is fixed: 0 no box, 1 not
// checkable, 2 unchecked, 3 unchecked with a marked item below, 4 to 9 the
// marked states (eState...). A cell is box + 8 pixels wide and box + 2
// high, the box (12 pixels at a tree icon size of 16 or less, else 24)
// right-aligned in it, 2 pixels below its top.
//
// GUI thread only. Error rule: a strip that cannot be drawn leaves the
// target list empty and says so in the program's log; nothing throws.
#include "src/app/dbview/RKTreeBase.h"
#include "win32/WinTypes.h"

class CImageList;
class VXPIP;
class VXPropertyHandler;

class CRKObjectTreeBase : public CRKTreeBase {
 public:
  // The colour properties (internal, of the inherited property handler).
  enum EColor : int {
    eColorBack = 10,     // background of the tree and every cell, base of the boxes' gradients
    eColorText = 20,     // text, frames and marks
    eColorDotted = 30,   // the dotted frame of cell 1
    eColorHostBack = 40, // kept for the hosts
    eColorHostText = 50, // kept for the hosts
  };
  // The cells of the state image strip.
  enum EStateImage : int {
    eStateNone = 0,
    eStateNotCheckable = 1,
    eStateUnchecked = 2,
    eStateMarkedBelow = 3,
    eStateIncluded = 4,
    eStateIncludedBelow = 5,
    eStateExcluded = 6,
    eStateExcludedBelow = 7,
    eStateSecondMark = 8,
    eStateSecondMarkOther = 9,
    eStateImageCount = 10,
  };

  CRKObjectTreeBase();
  ~CRKObjectTreeBase() override;

  // ---- the one virtual operation this class adds
  // Draws the strip with the current colours and tree icon size into the
  // list, replacing what it held. Trees call it whenever they rebuild
  // their image lists and install the list as TVSIL_STATE.
  virtual void CreateStateImages(CImageList* pList);
  // ----

  // The strip itself, ten cells side by side in a 32-bit picture.
  bool DrawStateImages(VXPIP& strip) const;
  // The box's side for a tree icon size (12 up to 16, else 24).
  static int StateBoxSize(int treeIconSize);
  // The application's tree icon size; 16 before there are settings.
  static int TreeIconSize();

  // A tree's settings: each property container of the handler under the key
  // `format` makes of the tree's name and the container's index (a "%s"
  // and a "%d"). Loading leaves what the store lacks as it is; storing
  // tells every tree through the application event `settingsEvent`, so that
  // each tree of the kind reloads. Without a store nothing is read or kept.
  static void LoadTreeSettings(VXPropertyHandler& handler, const char16_t* format, const CString& strName);
  static void StoreTreeSettings(VXPropertyHandler& handler, const char16_t* format, const CString& strName,
                                int settingsEvent);

  COLORREF GetTreeColor(int id) const;
  void SetTreeColor(int id, COLORREF color);
};
