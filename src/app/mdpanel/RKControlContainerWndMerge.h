#pragma once
// The index the metadata container keeps of one repeatable tag's shown
// values while it merges the chosen files' sets into them, so that each
// file costs the look-ups of its own values and of the values all files
// so far share, never a pass over (or a copy of) the whole shown list,
// which grows with every file of distinct values.
//
// Invariant: it describes the display set's list of the tag as that list
// stands, which is normalised (no value equal to an earlier one, none
// whose text an earlier value without a language already has); any other
// change of the list drops the index.
#include <string>
#include <unordered_map>
#include <vector>

#include "src/app/mdpanel/RKControlContainerWnd.h"

struct CRKControlContainerWnd::SMergeIndex {
  // Position of each value by its lower-case language and text.
  std::unordered_map<std::u16string, size_t> byValue;
  // Position of the value without a language of each text.
  std::unordered_map<std::u16string, size_t> neutralByText;
  // Positions of the values not yet marked mixed, in list order.
  std::vector<size_t> unmixed;
};
