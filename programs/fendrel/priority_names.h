#pragma once
// BladeEnc's priority words: the captions of the priority menu and the
// values of its -PRIO= switch, in menu order.

#include <string>
#include <vector>

inline const std::vector<std::string> kBladeEncPriorities = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
