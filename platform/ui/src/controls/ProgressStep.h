#pragma once
// The position a progress step leads to: past either end of the range it
// starts over from the other, as the progress control's step does. Shared by
// the control and the toolkit's progress pane, which must step alike.
namespace plat::ui::controls {

inline long long ProgressStepped(long long pos, int step, long long low, long long high) {
  long long next = pos + step;
  if (next > high) next = low + (next - high);
  if (next < low) next = high - (low - next);
  return next;
}

}  // namespace plat::ui::controls
