#pragma once
// CDBCollectionTree: the application's fixed table that tells the
// collection trees which icon of their collection strip (bitmaps 55 and 56)
// shows each of the engine's built-in collections. The engine's collection
// manager owns the collections themselves; the trees walk its hierarchy
// and ask this table for the icon of each id. Collections made at run time
// (named labels and relations, the annotation kinds' children) are not in
// it: the trees choose their icons themselves.
//
// Made once by the application object after the category model and kept
// until the program ends; it never changes and needs no database, so any
// thread may read it.
#include <map>

#include "win32/WinTypes.h"

class CDBCollectionTree {
 public:
  CDBCollectionTree();
  virtual ~CDBCollectionTree();
  CDBCollectionTree(const CDBCollectionTree&) = delete;
  CDBCollectionTree& operator=(const CDBCollectionTree&) = delete;

  // The entry's icon, else 0 (the root's icon).
  int GetImage(int nCollectionId) const;
  size_t GetEntryCountForTesting() const { return m_images.size(); }

 private:
  std::map<int, int> m_images;
};
