#pragma once
// Names of the standard tag slots the store's writers and typed getters read
// (VXMetabase::GetTagOid).
#include "engine/metabase/VXMetabase.h"

namespace mbslot {

using Slot = VXMetabase::ETagCacheID;
constexpr Slot Of(int slot) { return static_cast<Slot>(slot); }

inline constexpr Slot kError = Of(0);
// The metadata working group's Keywords: one list of IPTC Keywords and dc:subject.
inline constexpr Slot kCompositeKeywords = Of(26);
inline constexpr Slot kDateTime = Of(38);
inline constexpr Slot kDateTimeOriginal = Of(39);
inline constexpr Slot kDateTimeDigitized = Of(40);
inline constexpr Slot kRating = Of(44);
inline constexpr Slot kLabel = Of(48);
inline constexpr Slot kIPTCVersion = Of(55);
inline constexpr Slot kIPTCKeywords = Of(56);
inline constexpr Slot kSupplementalCategories = Of(57);
inline constexpr Slot kGPSLatitude = Of(68);
inline constexpr Slot kGPSLongitude = Of(69);
inline constexpr Slot kGPSAltitude = Of(71);
inline constexpr Slot kCreatorTool = Of(81);
inline constexpr Slot kHierarchicalKeywords = Of(85);
inline constexpr Slot kCropAngle = Of(86);
inline constexpr Slot kCropBottom = Of(87);
inline constexpr Slot kCropHeight = Of(88);
inline constexpr Slot kCropLeft = Of(89);
inline constexpr Slot kCropRight = Of(90);
inline constexpr Slot kCropTop = Of(91);
inline constexpr Slot kCropUnit = Of(92);
inline constexpr Slot kCropWidth = Of(93);
inline constexpr Slot kHasCrop = Of(94);
inline constexpr Slot kAlreadyApplied = Of(95);
inline constexpr Slot kSubject = Of(107);
inline constexpr Slot kDateCreated = Of(115);
inline constexpr Slot kCreateDate = Of(116);
inline constexpr Slot kPDFKeywords = Of(196);
// The program's own tags of a file's name and of its folder's Windows path
// in the catalogue.
inline constexpr Slot kFileName = Of(233);
inline constexpr Slot kFileFolderName = Of(236);

}  // namespace mbslot
