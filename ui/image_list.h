#pragma once
// A list of small pictures painted by the program itself.

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

namespace ui {

class ImageList {
public:
    static constexpr int kSize = 16;
    using Pixels = std::vector<uint32_t>;  // kSize * kSize, 0xAARRGGBB, row by row from the top

    ~ImageList();
    void add(const Pixels& pixels) { images_.push_back(pixels); }
    int count() const { return static_cast<int>(images_.size()); }
    HIMAGELIST handle();

private:
    std::vector<Pixels> images_;
    HIMAGELIST handle_ = nullptr;
};

}  // namespace ui
