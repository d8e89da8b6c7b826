#include "ui/image_list.h"

#include "ui/control.h"

namespace ui {

ImageList::~ImageList() {
    if (handle_) ImageList_Destroy(handle_);
}

HIMAGELIST ImageList::handle() {
    if (handle_) return handle_;
    // The images grow with the screen's scaling, as the rows' text does: each
    // pixel of the 16 x 16 picture covers size / 16 pixels on screen.
    const int size = Scale(kSize);
    handle_ = ImageList_Create(size, size, ILC_COLOR32, count(), 1);
    HDC screen = GetDC(nullptr);
    for (const Pixels& pixels : images_) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) continue;
        auto* target = static_cast<uint32_t*>(bits);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Premultiplied alpha, as 32-bit image lists draw it.
                const uint32_t p = pixels[static_cast<size_t>(y * kSize / size * kSize + x * kSize / size)];
                const uint32_t a = p >> 24;
                const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                               b = (p & 0xFF) * a / 255;
                target[y * size + x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        ImageList_Add(handle_, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return handle_;
}

}  // namespace ui
