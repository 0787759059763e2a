// The collection trees' icon table: every id of the built-in table and the
// runs that share one icon, and ids outside it giving the root's icon.
#include "src/app/panes/DBCollectionTree.h"

#include <gtest/gtest.h>

TEST(DBCollectionTree, GivesTheTablesIconAndTheRootsForAnUnknownId) {
  const CDBCollectionTree table;
  EXPECT_EQ(table.GetEntryCountForTesting(), 62u);
  const struct Case {
    int id;
    int image;
  } cases[] = {
      {1, 0},        {2, 1},        {4, 3},        {5, 4},        {10, 5},       {13, 8},       {30, 9},
      {31, 10},      {34, 13},      {50, 14},      {53, 17},      {54, 20},      {70, 21},      {71, 22},
      {74, 22},      {77, 22},      {90, 23},      {97, 24},      {110, 25},     {117, 26},     {10000, 27},
      {10001, 28},   {10005, 28},   {10006, 29},   {10007, 30},   {11000, 31},   {11001, 33},   {11002, 32},
      {100000, 37},  {100001, 38},  {100002, 39},  {100010, 39},  {200000, 40},  {220000, 41},  {260000, 41},
      // Not in the table: the root's icon.
      {3, 0},        {12345, 0},    {78, 0},       {11003, 0},    {100011, 0},   {0, 0},        {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(table.GetImage(c.id), c.image) << "collection " << c.id;
}
