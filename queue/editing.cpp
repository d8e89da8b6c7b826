// Queue editing as index arithmetic: moving the selected rows, pasting the
// cut ones, the sort orders.

#include "queue/editing.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>


// Works on positions: order[i] names the old row now at i, and marks records which positions hold
// selected rows as the exchanges go on.
RowMove MoveSelectedRows(const std::vector<bool>& selected, int offset) {
    RowMove move;
    const int count = static_cast<int>(selected.size());
    move.order.resize(selected.size());
    std::iota(move.order.begin(), move.order.end(), 0);
    const auto first = std::find(selected.begin(), selected.end(), true);
    if (first == selected.end()) return move;
    const int firstIndex = static_cast<int>(first - selected.begin());
    const int lastIndex = count - 1 - static_cast<int>(std::find(selected.rbegin(), selected.rend(), true) - selected.rbegin());
    // Limits by the outermost selected rows, so i + offset stays inside the list for each marked
    // row. With 5 rows and rows 1 and 2 selected, the range is -1 to 2.
    offset = std::clamp(offset, -firstIndex, count - 1 - lastIndex);
    move.offset = offset;
    if (offset == 0) return move;

    std::vector<bool> marks = selected;  // the selection moves with its rows
    auto exchange = [&](int i) {
        if (!marks[static_cast<size_t>(i)]) return;
        std::swap(move.order[static_cast<size_t>(i)], move.order[static_cast<size_t>(i + offset)]);
        const bool mark = marks[static_cast<size_t>(i)];
        marks[static_cast<size_t>(i)] = marks[static_cast<size_t>(i + offset)];
        marks[static_cast<size_t>(i + offset)] = mark;
    };
    // The scan starts at the end the rows move towards, so a moved mark lands on a position
    // already passed and is not moved twice. Rows 1 and 2 of 3 moved by -1 give 1, 0, 2 and then
    // 1, 2, 0.
    if (offset < 0)
        for (int i = 0; i < count; ++i) exchange(i);
    else
        for (int i = count - 1; i >= 0; --i) exchange(i);
    return move;
}

// Gives each row a sort key: cut rows take target + 1 onwards, and uncut rows behind the target
// shift up by cutCount to leave that gap. With 5 rows, row 0 cut and target 2, the keys 3, 1, 2,
// 4, 5 give the order 1, 2, 0, 3, 4.
RowOrder PasteCutRows(const std::vector<bool>& cut, int target) {
    const int count = static_cast<int>(cut.size());
    std::vector<long long> keys(cut.size());
    std::iota(keys.begin(), keys.end(), 0LL);
    long long place = target;
    const long long cutCount = std::count(cut.begin(), cut.end(), true);
    for (int e = target + 1; e < count; ++e)
        if (!cut[static_cast<size_t>(e)]) keys[static_cast<size_t>(e)] = e + cutCount;
    for (int e = 0; e < count; ++e)
        if (cut[static_cast<size_t>(e)]) keys[static_cast<size_t>(e)] = ++place;
    RowOrder order(cut.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    return order;
}

int CompareForSort(const TFileData& a, const TFileData& b, int tag) {
    int sign = 0;
    switch (std::abs(tag)) {
    case kSortByName: sign = a.Wave.Name.compare(b.Wave.Name); break;
    case kSortByPath: sign = a.Wave.Path.compare(b.Wave.Path); break;
    case kSortBySpace: sign = a.Mp3.Size < b.Mp3.Size ? -1 : a.Mp3.Size > b.Mp3.Size ? 1 : 0; break;
    default: return 0;
    }
    // With tag -2 a greater path returns -2, which SortedOrder reads as "comes first", hence
    // descending.
    return sign > 0 ? tag : sign < 0 ? -tag : 0;
}

RowOrder SortedOrder(const std::vector<const TFileData*>& jobs, int tag) {
    RowOrder order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    // An unknown tag compares all rows as equal, so the stable sort leaves the order unchanged.
    // The pointers must not be null.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareForSort(*jobs[static_cast<size_t>(a)], *jobs[static_cast<size_t>(b)], tag) < 0;
    });
    return order;
}
