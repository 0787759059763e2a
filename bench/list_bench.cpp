// The list box on Qt's offscreen platform against bare Qt in the same run
// (ui/QtGuiAnchor.h): filling a list box with 100,000 strings and their item
// data (LB_ADDSTRING and LB_SETITEMDATA one item at a time) and scrolling it
// from its first item to its last a page at a time, each page painted,
// against a bare QListView over a QStringListModel of the same strings
// (goal: at most twice the bare time). A whole-process program: it prints
// its measures and ratios. ORVIDA_LIST_BENCH_ITEMS sets how many strings.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/AfxCtrls.h"
#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"

namespace {

using ListBenchClock = std::chrono::steady_clock;
constexpr int kListBenchWidth = 400;
constexpr int kListBenchHeight = 600;

std::vector<std::u16string> ListBenchStrings(size_t count) {
  std::vector<std::u16string> strings;
  strings.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string digits = "IMG_" + std::to_string(100000 + i * 7919 % 900000) + ".jpg";
    strings.emplace_back(digits.begin(), digits.end());
  }
  return strings;
}

double ListBenchMillisSince(ListBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(ListBenchClock::now() - start).count();
}

plat::ui::AnchorListTimes ListBenchOurs(const std::vector<std::u16string>& strings) {
  plat::ui::AnchorListTimes times;
  CWnd frame;
  frame.CreateEx(0, nullptr, u"list", WS_POPUP | WS_VISIBLE, CRect(0, 0, kListBenchWidth, kListBenchHeight), nullptr, 0);
  CListBox list;
  list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
              CRect(0, 0, kListBenchWidth, kListBenchHeight), &frame, 1);
  BenchGuiLetTheWindowShow();
  auto start = ListBenchClock::now();
  for (size_t i = 0; i < strings.size(); ++i) {
    const int index = list.AddString(strings[i].c_str());
    list.SetItemData(index, static_cast<DWORD_PTR>(i));
  }
  list.Invalidate(FALSE);
  list.UpdateWindow();
  times.fillMillis = ListBenchMillisSince(start);
  start = ListBenchClock::now();
  CRect first;
  list.GetItemRect(0, &first);
  const int page = std::max(kListBenchHeight / std::max(first.Height(), 1), 1);
  for (int top = 0; top < list.GetCount(); top += page) {
    list.SetTopIndex(top);
    list.Invalidate(FALSE);
    list.UpdateWindow();
  }
  times.scrollMillis = ListBenchMillisSince(start);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* items = ::getenv("ORVIDA_LIST_BENCH_ITEMS");
  const size_t count = items ? std::max<size_t>(std::strtoul(items, nullptr, 10), 1) : 100000;
  const std::vector<std::u16string> strings = ListBenchStrings(count);
  const plat::ui::AnchorListTimes ours = ListBenchOurs(strings);
  const plat::ui::AnchorListTimes bare =
      plat::ui::AnchorListViewFillAndScroll(strings, kListBenchWidth, kListBenchHeight);
  printf("list box, %zu strings with item data: fill %.1f ms, scroll end to end %.1f ms\n", count, ours.fillMillis,
         ours.scrollMillis);
  printf("bare QListView over QStringListModel: fill %.1f ms, scroll end to end %.1f ms\n", bare.fillMillis,
         bare.scrollMillis);
  const double total = ours.fillMillis + ours.scrollMillis, bareTotal = bare.fillMillis + bare.scrollMillis;
  printf("ratio (goal at most 2.0): fill %.2f, scroll %.2f, both %.2f\n", ours.fillMillis / bare.fillMillis,
         ours.scrollMillis / bare.scrollMillis, total / bareTotal);
  plat::ui::StopGui();
  return 0;
}
