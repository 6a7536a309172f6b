// Test pictures: colour bars with a bar that moves with the frame number, so a renderer can
// show that frames keep arriving.
#include "platform/kpsdk/KPTestPattern.h"

#include <array>
#include <cstdio>
#include <memory>

#include <png.h>

namespace kptest {
namespace {

// Draws an eight-bar colour picture as I420 or RGBA bytes and writes RGBA pixels to a PNG file
// through libpng. Both formats take the colour of a column from barAt; i420Frame converts it to
// luma and chroma and lays a bright line over the row given by the sequence number, while
// rgbaPicture rotates the bars by its seed. writePng checks the sizes and owns the open file, and
// encodePng does the libpng work on it.
struct Rgb {
    std::uint8_t r, g, b;
};

// The classic eight bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Rgb, 8> kBars = {{{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                       {235, 16, 235}, {235, 16, 16}, {16, 16, 235}, {16, 16, 16}}};

// With width 320 each bar is 40 pixels wide: x = 100 gives 100 * 8 / 320 = 2, cyan, and a shift of
// 1 makes it green. The width must not be zero.
Rgb barAt(std::int32_t x, std::int32_t width, std::uint32_t shift) {
    const auto index = (static_cast<std::uint32_t>(x) * kBars.size() / static_cast<std::uint32_t>(width) + shift) % kBars.size();
    return kBars[index];
}

// BT.601 studio range.
std::uint8_t lumaOf(Rgb c) { return static_cast<std::uint8_t>((66 * c.r + 129 * c.g + 25 * c.b + 128) / 256 + 16); }
// The three weights add up to zero, so greys give the neutral 128; the same holds for crOf.
std::uint8_t cbOf(Rgb c) { return static_cast<std::uint8_t>((-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256 + 128); }
std::uint8_t crOf(Rgb c) { return static_cast<std::uint8_t>((112 * c.r - 94 * c.g - 18 * c.b + 128) / 256 + 128); }

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::vector<std::uint8_t> i420Frame(std::int32_t width, std::int32_t height, std::uint64_t sequence) {
    const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    // For 320x240 that is 76800 luma bytes plus 19200 each for U and V, with V starting at 96000.
    std::vector<std::uint8_t> data(lumaSize + lumaSize / 2);
    std::uint8_t* y = data.data();
    std::uint8_t* u = y + lumaSize;
    std::uint8_t* v = u + lumaSize / 4;
    // Wraps at the bottom: with height 240, sequence 241 lights row 1. Its luma of 235 stands out
    // even on the white bar, which lumaOf turns into 218.
    const std::int32_t movingRow = static_cast<std::int32_t>(sequence % static_cast<std::uint64_t>(height));
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t col = 0; col < width; ++col)
            y[row * width + col] = (row == movingRow) ? 235 : lumaOf(barAt(col, width, 0));
    for (std::int32_t row = 0; row < height / 2; ++row)
        for (std::int32_t col = 0; col < width / 2; ++col) {
            // One chroma sample covers two columns and two rows; it takes the colour of the left
            // column without averaging.
            Rgb c = barAt(col * 2, width, 0);
            u[row * (width / 2) + col] = cbOf(c);
            v[row * (width / 2) + col] = crOf(c);
        }
    return data;
}

// The bars repeat every eight seeds, so seed 8 gives the same picture as seed 0.
std::vector<std::uint8_t> rgbaPicture(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t col = 0; col < width; ++col) {
            Rgb c = barAt(col, width, seed);
            std::uint8_t* p = &rgba[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    return rgba;
}

namespace {

// The libpng calls alone, free of C++ objects with destructors: libpng reports errors by
// longjmp, which would skip them.
bool encodePng(std::FILE* file, std::int32_t width, std::int32_t height, const std::uint8_t* rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below lands here with a non-zero result. Both pointers were set
    // before setjmp and not changed since, so they are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t row = 0; row < height; ++row) png_write_row(png, rgba + static_cast<size_t>(row) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint8_t>& rgba, std::string& error) {
    // The signs are tested first because a negative size would turn into a huge size_t. A 320x240
    // picture needs exactly 307200 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "picture size does not match its pixels";
        return false;
    }
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": cannot be created";
        return false;
    }
    if (!encodePng(file.get(), width, height, rgba.data())) {
        error = path + ": libpng could not write the picture";
        return false;
    }
    // Flushed explicitly because buffered bytes may fail to reach the disk only now, and FileClose
    // drops the result of fclose.
    if (std::fflush(file.get()) != 0) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

} // namespace kptest
