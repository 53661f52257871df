// The keys of a tool window's list while no row is selected. Qt gives a
// list a current row (the first) without selecting it, so Home leaves it
// where it is, Enter finds nothing selected to act on, and the first Down
// selects the second row. A list of the system selects a row on the first
// key instead: Home, Up and Down its first, End its last; every list of the
// tool windows takes that rule here. Main thread.
#pragma once

class QAbstractItemView;

// While `view` has no selected row, Home, Up and Down select its first row
// and End its last (current and selected, scrolled into view); any other
// key, and any key once a row is selected, works as the view's own.
void SelectFirstRowOnKeys(QAbstractItemView* view);
