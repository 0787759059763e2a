// A page's positions, ratings and labels as VXMetabase::GetPageValues reads
// them from the tag value table, and the maps it answers into; shared by the
// read (VXMetabaseLocation.cpp) and the kept values (VXMetabasePageValues.cpp).
#pragma once

#include <map>
#include <vector>

#include "engine/metabase/VXMetabase.h"

// One file's values as one read of its rows found them; a value it lacks is
// remembered as lacking, so a kept file needs no read at all.
struct VXMetabase::SPageValueRead {
  CTagValues::SGPSCoords coords;
  double rating = 0.0;
  CString label;
  bool hasCoords = false;
  bool hasRating = false;
  bool hasLabel = false;
};

// The caller's maps (a null map is not asked for) and the files whose
// rating or label the value cache gave, which keep those.
struct VXMetabase::SPageValueMaps {
  std::map<UINT, CTagValues::SGPSCoords>* coords = nullptr;
  std::map<UINT, double>* ratings = nullptr;
  std::map<UINT, CString>* labels = nullptr;
  const std::map<UINT, std::vector<STagValue>>* cachedRatings = nullptr;
  const std::map<UINT, std::vector<STagValue>>* cachedLabels = nullptr;

  void Give(UINT fileId, const SPageValueRead& read) const {
    if (coords && read.hasCoords) (*coords)[fileId] = read.coords;
    if (ratings && read.hasRating && cachedRatings->count(fileId) == 0) ratings->emplace(fileId, read.rating);
    if (labels && read.hasLabel && cachedLabels->count(fileId) == 0) labels->emplace(fileId, read.label);
  }
};
