#pragma once
// Tags of the option menus' entries: 1000 x group + code. One click handler and
// one pop-up handler serve every option menu and tell the entries apart by these.

namespace menu_tags {

enum Group {
    kBitrate = 2,   // code: the bitrate in kbps
    kPriority = 3,  // fendrel: priority index 0..5; quillet: VBR 0 = off, 1..10 = quality 0..9
    kSwitch = 4,    // code 1..: the switch menu entries (the position in the menu names the flag)
    kEstimate = 5,  // code 1 current, 2 batch
    kTree = 6,      // code 1..4: tree depth 0..3
    kStereo = 7,    // code 1..: channel-mode index 0..
    kRecent = 8,    // code 0..4: position of a recent target folder
    kParallel = 9,  // code: encoders at once (engine/parallel_jobs.h), 0 = one per logical processor
};

constexpr int kGroupSize = 1000;

// quillet's "Info Tag" entry in the VBR menu.
constexpr int kInfoTagCode = 12;

// The groups whose values count from 1 in the tag (the estimate, tree and stereo menus).
constexpr bool CountsFromOne(int group) { return group == kEstimate || group == kTree || group == kStereo; }

constexpr int TagGroup(int tag) { return tag / kGroupSize; }
// The code of a tag as it stands: tag - 1000 x group.
constexpr int TagCode(int tag) { return tag - TagGroup(tag) * kGroupSize; }
// The value an entry stands for: its code, less one where the group counts from 1.
constexpr int TagValue(int tag) { return TagCode(tag) - (CountsFromOne(TagGroup(tag)) ? 1 : 0); }
// The tag of the entry that stands for a value.
constexpr int MenuTag(Group group, int value) {
    return group * kGroupSize + value + (CountsFromOne(group) ? 1 : 0);
}

static_assert(MenuTag(kBitrate, 128) == 2128 && TagValue(2128) == 128);
static_assert(MenuTag(kEstimate, 0) == 5001 && TagValue(5002) == 1);
static_assert(MenuTag(kTree, 3) == 6004 && MenuTag(kStereo, 0) == 7001 && MenuTag(kRecent, 4) == 8004);
static_assert(MenuTag(kPriority, kInfoTagCode) == 3012 && TagGroup(3012) == kPriority);

}  // namespace menu_tags
