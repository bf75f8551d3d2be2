// Positions of the toolbar's items and the command that runs for each.
#pragma once

// Positions of the toolbar's items, separators included, counted from 0 at the left.
inline constexpr int kAddPosition = 1;
inline constexpr int kModifyPosition = 3;
inline constexpr int kDeletePosition = 5;
inline constexpr int kBackupPosition = 7;
inline constexpr int kRestorePosition = 9;
inline constexpr int kSettingsPosition = 11;
inline constexpr int kStayOnTopPosition = 13;
inline constexpr int kToolbarItemCount = 15;

// Runs the command of the toolbar item at `position`; positions without a command do nothing.
void RunToolbarCommand(int position);
