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
// Returns when the command has ended, after the edit window or the confirmation it opened has
// closed. A command never starts while another one runs: a call meanwhile does nothing.
void RunToolbarCommand(int position);

// Runs the command of the item at `position` from the event queue, right after the event that
// asks for it, and returns at once. Every click, key and double-click goes this way, so that
// the caller's event (a screen reader's press through the accessibility bus among them) is
// answered before the command opens a window of its own and waits there. While one command is
// waiting or running, a further request does nothing, as clicks on a window blocked by the
// edit window would.
void QueueToolbarCommand(int position);
