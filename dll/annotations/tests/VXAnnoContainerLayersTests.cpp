// The container letting go of a layer and two layers changing places: the
// active layer moves on when its layer goes, a layer of another container
// and a place outside the list are refused.
#include <gtest/gtest.h>

#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"

namespace {

// The names in list order, so one comparison checks both which layers are left and their places.
std::vector<CString> AnnoLayersNames(const VXAnnoContainer& container) {
  std::vector<CString> names;
  for (const VXAnnoLayer* layer : container.Layers()) names.push_back(layer->Name());
  return names;
}

}  // namespace

TEST(VXAnnoContainerLayers, ARemovedLayerGoesAndTheActiveLayerMovesOn) {
  VXAnnoContainer container(nullptr);
  container.Clear();
  container.Layers().front()->Name() = u"First";
  VXAnnoLayer* second = container.AddLayer(u"Second", nullptr, false);
  ASSERT_TRUE(container.SetActiveLayer(second));
  // Cleared here so that the check of Modified below can only be met by RemoveLayer.
  container.SetModified(false);
  ASSERT_TRUE(container.RemoveLayer(second));
  EXPECT_EQ(AnnoLayersNames(container), std::vector<CString>{u"First"});
  EXPECT_EQ(container.GetActiveLayer(), container.Layers().front());
  EXPECT_TRUE(container.Modified());

  VXAnnoContainer other(nullptr);
  other.Clear();
  EXPECT_FALSE(container.RemoveLayer(other.Layers().front()));
  EXPECT_FALSE(container.RemoveLayer(nullptr));
  // The last layer may go as well; the list is then empty and the active layer null, so callers
  // cannot count on there being one.
  ASSERT_TRUE(container.RemoveLayer(container.Layers().front()));
  EXPECT_TRUE(container.Layers().empty());
  EXPECT_EQ(container.GetActiveLayer(), nullptr);
}

TEST(VXAnnoContainerLayers, TwoLayersChangePlacesWithinTheList) {
  VXAnnoContainer container(nullptr);
  container.Clear();
  container.Layers().front()->Name() = u"C";
  // With a null position a new layer goes to the front of the list, so adding B and then A to C
  // gives A, B, C.
  container.AddLayer(u"B", nullptr, false);
  container.AddLayer(u"A", nullptr, false);
  ASSERT_EQ(AnnoLayersNames(container), (std::vector<CString>{u"A", u"B", u"C"}));
  EXPECT_TRUE(container.SwapLayers(0, 2));
  EXPECT_EQ(AnnoLayersNames(container), (std::vector<CString>{u"C", u"B", u"A"}));
  // Place 3 is one past the end of three layers; the swap is refused and the order stays.
  EXPECT_FALSE(container.SwapLayers(1, 3));
  EXPECT_EQ(AnnoLayersNames(container), (std::vector<CString>{u"C", u"B", u"A"}));
}
