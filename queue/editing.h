#pragma once
// Queue editing: moving the selected rows, pasting cut rows behind another row,
// sorting. The reordering is index arithmetic on plain vectors; the batch
// (batch/batch.h) gathers its rows' marks, calls these and reorders its jobs.

#include <string>
#include <vector>

#include "queue/file_data.h"

// A new order of the rows: at position i stands the row that was at index order[i].
using RowOrder = std::vector<int>;

struct RowMove {
    RowOrder order;
    int offset = 0;  // the offset applied, after limiting; 0 when nothing moved
};

// Moves every selected row by offset places. Each selected row is exchanged with
// the row that far away, the rows taken from the top for a move up and from the
// bottom for a move down, so a block moved by one passes its neighbour as a
// whole. A move past either end of the list is limited to the room left.
RowMove MoveSelectedRows(const std::vector<bool>& selected, int offset);

// Puts the cut rows, in their present order, directly behind the row at target;
// the other rows keep their order.
RowOrder PasteCutRows(const std::vector<bool>& cut, int target);

// The sort menu's tags: the key to sort by, negated for descending order.
enum SortTag { kSortByName = 1, kSortByPath = 2, kSortBySpace = 3 };

// Sort keys by tag (SortTag); a negative tag sorts descending.
// The result is tag when a's key is greater, -tag when smaller, 0 when equal. Texts
// are compared byte by byte, so upper-case letters come before lower-case ones.
int CompareForSort(const TFileData& a, const TFileData& b, int tag);
// The order that sorts the jobs by CompareForSort; rows with equal keys keep their order.
RowOrder SortedOrder(const std::vector<const TFileData*>& jobs, int tag);
