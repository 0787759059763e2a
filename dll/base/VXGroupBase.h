#pragma once
// The base of every tree of named, numbered groups: file groups, collections,
// category and timeline nodes. A node owns its children (in insertion order)
// and deletes them; a map from id to child finds direct children fast. Ids
// are the creator's and need not be unique; lookups give the first child
// added under an id. Subclasses provide Clone. A tree belongs to one thread
// at a time.
#include <cstddef>
#include <utility>
#include <vector>

#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXGroupBase : public CObject {
 public:
  // A visitor for ForEachGroup; subclasses carry their own data.
  class RKLIB_API CFEGFunctor {
   public:
    CFEGFunctor() {}
    CFEGFunctor(const CFEGFunctor&) {}
    CFEGFunctor& operator=(const CFEGFunctor&) { return *this; }
    virtual bool operator()(VXGroupBase* pGroup) = 0;

   protected:
    // Not deleted through this type.
    ~CFEGFunctor() = default;
  };

  typedef std::vector<VXGroupBase*> ChildArray;
  // The first child added under each id, as a map of them would answer:
  // entries kept in one array by id (children mostly come in rising ids and
  // are appended), not a node a child.
  class RKLIB_API ChildIndex {
   public:
    typedef std::pair<int, VXGroupBase*> value_type;
    typedef std::vector<value_type>::iterator iterator;
    typedef std::vector<value_type>::const_iterator const_iterator;
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    iterator find(int id);
    const_iterator find(int id) const;
    // Keeps an existing entry under the id; true when the child was entered.
    bool emplace(int id, VXGroupBase* child);
    size_t erase(int id);
    iterator erase(iterator at) { return m_entries.erase(at); }
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }

   private:
    iterator LowerBound(int id);
    std::vector<value_type> m_entries;
  };

  VXGroupBase() = default;
  // The copy has clones of the source's children (and the source's parent
  // pointer, id, name and description).
  VXGroupBase(const VXGroupBase& other);
  VXGroupBase& operator=(const VXGroupBase& other);
  ~VXGroupBase() override;
  void AssertValid() const override;

  // Debugging walk over the subtree; the base writes nothing.
  virtual void TraceThis(int nDepth);
  virtual void ClearChildren();
  // A new copy of this node, of its own type, with clones of its children.
  virtual VXGroupBase* Clone() const = 0;
  // With bTakeOwnership the node itself becomes the child (it must come from
  // new and belong to no one); otherwise its Clone is added and the caller
  // keeps it. Returns the node added, null for a null child.
  virtual VXGroupBase* AddChild(VXGroupBase* pChild, bool bTakeOwnership);
  // Room for count children in all, so that adding them grows nothing.
  void ReserveChildren(size_t count) {
    m_Children.reserve(count);
    m_ChildIndex.reserve(count);
  }
  // The first direct child with the id, or null.
  virtual VXGroupBase* GetChild(int nID);
  virtual const VXGroupBase* GetChild(int nID) const;
  // Deletes the first direct child with the id, if any.
  virtual void RemoveChild(int nID);
  // The largest id of the direct children; 0 when none is positive.
  virtual int GetMaxChildID();
  // This node or the first in its subtree with the id (depth first, direct
  // children before any deeper level), or null.
  virtual VXGroupBase* FindGroup(int nID);
  virtual const VXGroupBase* FindGroup(int nID) const;
  // Calls the functor for this node (its answer is ignored) and then walks
  // each child; a child walk that answers false stops the walk with false.
  virtual bool ForEachGroup(CFEGFunctor* pFunctor);

  // The names from the root down, joined by the separator; ancestors without
  // a name are left out.
  CString GetQualifiedName(const CString& strSeparator) const;
  // The root above the node; null for a root itself.
  VXGroupBase* GetTopMostParent();
  const VXGroupBase* GetTopMostParent() const;
  // The length of the longest downward path: 0 for a leaf.
  int Levels() const;

  static VXGroupBase* FirstChild(VXGroupBase* pGroup);
  static VXGroupBase* LastChild(VXGroupBase* pGroup);
  static VXGroupBase* NextSibling(VXGroupBase* pGroup);
  static VXGroupBase* PrevSibling(VXGroupBase* pGroup);
  // The pre-order successor within the whole tree; null at the end. The
  // flag is not used.
  static VXGroupBase* NextGroup(VXGroupBase* pGroup, bool bFlag = false);

  VXGroupBase* Parent() const { return m_pParent; }
  int& ID() { return m_nID; }
  int ID() const { return m_nID; }
  const CString& Name() const { return m_strName; }
  const CString& Desc() const { return m_strDesc; }
  const ChildArray& Children() const { return m_Children; }

 protected:
  VXGroupBase* m_pParent = nullptr;  // not owned; null for a root
  int m_nID = 0;
  CString m_strName;
  CString m_strDesc;
  ChildArray m_Children;   // owned
  ChildIndex m_ChildIndex;  // first child added under each id

 private:
  bool IsAncestorOf(const VXGroupBase* pNode) const;
};
