#pragma once
// VXFileWndRowTable: the file window's row list, read as a list of records
// (VXFileWndGroup::SRow) but kept as blocks: a header row is a block of its
// own, a group's item rows one block over the group's run
// (VXFileWndGroup::SRowRun), from which each row's place, height and first
// item follow. A layout of 100,000 files thus writes a few records a group
// instead of one a row, and a row read is a look-up of its block (the last
// block read is tried first, so a walk down the rows finds each at once).
//
// A record is made as it is read: operator[] and the iterators give values,
// so a row is never changed through the table; the layout rebuilds it.
// A row past the end reads as an empty record. User-interface thread only,
// as the window (the block cache is not guarded).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "src/app/filewnd/VXFileWndGroup.h"

class VXFileWndRowTable {
 public:
  using SRow = VXFileWndGroup::SRow;
  using SRowRun = VXFileWndGroup::SRowRun;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SRow;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = SRow;
    const_iterator() = default;
    const_iterator(const VXFileWndRowTable* table, size_t at) : m_pTable(table), m_nAt(at) {}
    SRow operator*() const { return (*m_pTable)[m_nAt]; }
    const_iterator& operator++() {
      ++m_nAt;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_nAt;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_nAt == other.m_nAt; }
    bool operator!=(const const_iterator& other) const { return m_nAt != other.m_nAt; }
    size_t Index() const { return m_nAt; }

   private:
    const VXFileWndRowTable* m_pTable = nullptr;
    size_t m_nAt = 0;
  };

  size_t size() const { return m_nRows; }
  bool empty() const { return m_nRows == 0; }
  void clear() {
    m_blocks.clear();
    m_nRows = 0;
    m_nLast = 0;
  }
  // One row of its own (a header row, or any record written as it stands).
  void push_back(const SRow& row) {
    m_blocks.push_back(SBlock{m_nRows, row, SRowRun{}, false});
    ++m_nRows;
  }
  // The group's item rows of the run, at the left edge x; nothing for an empty run.
  void AddRun(VXFileWndGroup* group, int x, const SRowRun& run) {
    if (run.nCount <= 0) return;
    m_blocks.push_back(SBlock{m_nRows, SRow{group, 1, 0, 0, x, run.y, 0}, run, true});
    m_nRows += static_cast<size_t>(run.nCount);
  }

  SRow operator[](size_t row) const {
    if (row >= m_nRows) return SRow{};
    const SBlock& block = m_blocks[Find(row)];
    if (!block.bRun) return block.row;
    const int k = static_cast<int>(row - block.nFirst);
    const SRowRun& run = block.run;
    return SRow{block.row.pGroup, 1, k * run.nPerRow, run.HeightOf(k), block.row.x, run.Top(k), k};
  }
  SRow front() const { return (*this)[0]; }
  SRow back() const { return m_nRows ? (*this)[m_nRows - 1] : SRow{}; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_nRows); }

  // The tallest row of the groups keep(group) takes; 0 for none.
  template <typename Keep>
  int MaxHeight(Keep&& keep) const {
    int height = 0;
    for (const SBlock& block : m_blocks) {
      if (!keep(static_cast<const VXFileWndGroup*>(block.row.pGroup))) continue;
      if (!block.bRun) {
        height = std::max(height, block.row.nHeight);
        continue;
      }
      const SRowRun& run = block.run;
      height = std::max(height, run.nFirstHeight);
      if (run.nCount > 1) height = std::max(height, run.nLastHeight);
      if (run.nCount > 2) height = std::max(height, run.nHeight);
    }
    return height;
  }

  // Equal rows, one for one.
  bool operator==(const VXFileWndRowTable& other) const {
    if (m_nRows != other.m_nRows) return false;
    if (SameBlocks(other)) return true;
    for (size_t r = 0; r < m_nRows; ++r)
      if (!SameRow((*this)[r], other[r])) return false;
    return true;
  }
  bool operator!=(const VXFileWndRowTable& other) const { return !(*this == other); }
  static bool SameRow(const SRow& a, const SRow& b) {
    return a.pGroup == b.pGroup && a.bItems == b.bItems && a.nFirstItem == b.nFirstItem && a.nHeight == b.nHeight &&
           a.x == b.x && a.y == b.y && a.nOwnRow == b.nOwnRow;
  }

 private:
  struct SBlock {
    size_t nFirst = 0;  // the window row of the block's first
    SRow row;           // the row itself; for a run its group and left edge
    SRowRun run;
    bool bRun = false;
  };

  size_t Count(const SBlock& block) const { return block.bRun ? static_cast<size_t>(block.run.nCount) : 1; }
  bool Holds(size_t at, size_t row) const {
    return at < m_blocks.size() && row >= m_blocks[at].nFirst && row < m_blocks[at].nFirst + Count(m_blocks[at]);
  }
  size_t Find(size_t row) const {
    if (Holds(m_nLast, row)) return m_nLast;
    if (Holds(m_nLast + 1, row)) return ++m_nLast;
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                        [](size_t r, const SBlock& block) { return r < block.nFirst; });
    m_nLast = static_cast<size_t>(after - m_blocks.begin()) - 1;
    return m_nLast;
  }
  bool SameBlocks(const VXFileWndRowTable& other) const {
    if (m_blocks.size() != other.m_blocks.size()) return false;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
      const SBlock& a = m_blocks[i];
      const SBlock& b = other.m_blocks[i];
      if (a.nFirst != b.nFirst || a.bRun != b.bRun || !SameRow(a.row, b.row) || !(a.run == b.run)) return false;
    }
    return true;
  }

  std::vector<SBlock> m_blocks;
  size_t m_nRows = 0;
  mutable size_t m_nLast = 0;  // the block of the last row read
};
