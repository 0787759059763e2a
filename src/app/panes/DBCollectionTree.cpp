// CDBCollectionTree: the built-in collections' icons (see DBCollectionTree.h).
#include "src/app/panes/DBCollectionTree.h"

namespace {

// A run of ids that share one icon.
struct SCollectionTreeIcon {
  int first;
  int last;
  int image;
};

// Icons 2, 18, 19 and 34 to 36 belong to no entry: 2 and 3 are the two looks
// of the protected files, which the trees choose by the application's flag.
constexpr SCollectionTreeIcon kCollectionTreeIcons[] = {
    {1, 1, 0},           {2, 2, 1},           {4, 4, 3},           {5, 5, 4},
    {10, 10, 5},         {11, 11, 6},         {12, 12, 7},         {13, 13, 8},
    {30, 30, 9},         {31, 31, 10},        {32, 32, 11},        {33, 33, 12},
    {34, 34, 13},        {50, 50, 14},        {51, 51, 15},        {52, 52, 16},
    {53, 53, 17},        {54, 54, 20},        {70, 70, 21},        {71, 77, 22},
    {90, 90, 23},        {91, 97, 24},        {110, 110, 25},      {111, 117, 26},
    {10000, 10000, 27},  {10001, 10005, 28},  {10006, 10006, 29},  {10007, 10007, 30},
    {11000, 11000, 31},  {11002, 11002, 32},  {11001, 11001, 33},  {100000, 100000, 37},
    {100001, 100001, 38}, {100002, 100002, 39}, {100010, 100010, 39}, {200000, 200000, 40},
    {220000, 220000, 41}, {230000, 230000, 41}, {240000, 240000, 41}, {260000, 260000, 41},
};

}  // namespace

CDBCollectionTree::CDBCollectionTree() {
  for (const SCollectionTreeIcon& run : kCollectionTreeIcons)
    for (int id = run.first; id <= run.last; ++id) m_images.emplace(id, run.image);
}

CDBCollectionTree::~CDBCollectionTree() = default;

int CDBCollectionTree::GetImage(int nCollectionId) const {
  const auto found = m_images.find(nCollectionId);
  return found != m_images.end() ? found->second : 0;
}
