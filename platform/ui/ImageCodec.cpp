// PNG through libpng's simplified API (no setjmp needed); JPEG through libjpeg, whose errors
// longjmp back to the one setjmp in each codec function. Between setjmp and a possible longjmp
// only libjpeg's C frames run, so no C++ destructor is skipped.
#include "platform/ui/ImageCodec.h"

#include <png.h>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pf::ui {

namespace {

// Converts between encoded picture data and RGBA bitmaps. The leading bytes of the data, not a
// file name, choose the decoder, and for PNG and JPEG the declared size must pass the pixel budget
// before the bitmap is allocated. PNG failures come back as return values and libjpeg failures as
// a jump, and both end up as an Error in the Result. The struct below carries what the jump needs:
// the place to return to and the message.
struct JpegError {
    jpeg_error_mgr manager; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    // The cast holds because info->err points at the manager, which shares its address with the
    // whole struct.
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // libjpeg does not expect error_exit to return, so control must leave by the jump. The message
    // is formatted first, while the codec object still exists.
    std::longjmp(error->jump, 1);
}

void jpegSilence(j_common_ptr, int) {} // warnings of a readable file are not errors

struct FreeBuffer {
    // libjpeg's memory destination allocates with malloc, so the buffer has to go back through
    // free, not delete.
    void operator()(unsigned char* p) const { std::free(p); }
};

} // namespace

ImageFormat sniffImageFormat(const Data& data) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested before the bytes are compared, so short or empty data falls through to
    // unknown.
    if (data.size() >= 8 && std::equal(png, png + 8, data.begin())) return ImageFormat::png;
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::jpeg;
    if (data.size() >= 6 && (std::memcmp(data.data(), "GIF87a", 6) == 0 || std::memcmp(data.data(), "GIF89a", 6) == 0))
        return ImageFormat::gif;
    return ImageFormat::unknown;
}

namespace {

// Reads the header into `image` (RGBA output) and checks the pixel budget; on failure the
// image is freed.
Result<void> beginPng(png_image& image, const Data& data) {
    // libpng requires a zeroed structure with the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return Error{1, std::string("PNG: ") + image.message};
    // Set after the header is read, since that call stores the file's own format here. Asking for
    // RGBA makes finish_read convert palette, grey and 16-bit pictures to the four bytes per pixel
    // that Bitmap holds.
    image.format = PNG_FORMAT_RGBA;
    if (auto fits = checkPixelBudget("PNG", image.width, image.height); !fits) {
        png_image_free(&image);
        return fits.error();
    }
    return {};
}

Result<Bitmap> decodePng(const Data& data) {
    png_image image;
    if (auto begun = beginPng(image, data); !begun) return begun.error();
    // Sized from the header beginPng() has checked; finish_read writes straight into this memory,
    // using the row stride passed along.
    Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, bitmap.data().data(), static_cast<png_int_32>(bitmap.bytesPerRow()), nullptr))
        return Error{1, std::string("PNG: ") + image.message}; // finish_read frees on failure
    return bitmap;
}

Result<Bitmap> decodeJpeg(const Data& data) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    Bitmap bitmap;
    std::vector<std::uint8_t> row;
    // Returns 0 when first reached; an error in a libjpeg call below comes back here with 1 and
    // takes the branch. The error callbacks must be installed before.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return Error{1, std::string("JPEG: ") + error.message};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Must follow jpeg_read_header, which picks a default from the file, and precede
    // jpeg_start_decompress, which fixes it. The row buffer and the loop below count on three
    // bytes per pixel, for grey pictures too.
    info.out_color_space = JCS_RGB;
    // Before jpeg_start_decompress: it allocates by the declared size (a progressive picture's
    // whole coefficient buffer), and the output size equals it at the default scale.
    if (auto fits = checkPixelBudget("JPEG", info.image_width, info.image_height); !fits) {
        jpeg_destroy_decompress(&info);
        return fits.error();
    }
    jpeg_start_decompress(&info);
    bitmap = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    row.resize(static_cast<std::size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < bitmap.width(); ++x) {
            auto i = static_cast<std::size_t>(x) * 3;
            // JPEG has no alpha, so the pixels are made opaque.
            bitmap.setPixel(x, y, {row[i], row[i + 1], row[i + 2], 255});
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bitmap;
}

} // namespace

// Gets the size without decoding pixels. Data that is not PNG gives an error, which
// Image::namedFile() uses to choose immediate decoding.
Result<std::pair<int, int>> readPngSize(const Data& data) {
    if (sniffImageFormat(data) != ImageFormat::png) return Error{3, "image data is no PNG"};
    png_image image;
    if (auto begun = beginPng(image, data); !begun) return begun.error();
    const std::pair size{static_cast<int>(image.width), static_cast<int>(image.height)};
    // No finish_read follows here to release the reader's state, so it is freed by hand.
    png_image_free(&image);
    return size;
}

Result<Bitmap> decodeImage(const Data& data) {
    switch (sniffImageFormat(data)) {
    case ImageFormat::png: return decodePng(data);
    case ImageFormat::jpeg: return decodeJpeg(data);
    case ImageFormat::gif: {
        auto frames = decodeGif(data);
        if (!frames) return frames.error();
        // Takes the first frame, so a successful decodeGif() must hold at least one.
        return std::move(frames.value().front().bitmap);
    }
    case ImageFormat::unknown: break;
    }
    return Error{3, "image data is neither PNG, JPEG nor GIF"};
}

Result<Data> encodePng(const Bitmap& bitmap) {
    if (bitmap.empty()) return Error{4, "PNG: cannot write an empty picture"};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    auto stride = static_cast<png_int_32>(bitmap.bytesPerRow());
    // With no output buffer this call just works out the size needed; the second call writes into
    // memory of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.data().data(), stride, nullptr))
        return Error{1, std::string("PNG: ") + image.message};
    Data out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, bitmap.data().data(), stride, nullptr))
        return Error{1, std::string("PNG: ") + image.message};
    out.resize(size);
    return out;
}

Result<Data> encodeJpeg(const Bitmap& bitmap, double quality) {
    if (bitmap.empty()) return Error{4, "JPEG: cannot write an empty picture"};
    // Composite on white: JPEG has no alpha, and a transparent corner should not turn black.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.width()) * bitmap.height() * 3);
    for (std::size_t p = 0, n = rgb.size() / 3; p < n; ++p) {
        const auto* px = &bitmap.data()[p * 4];
        // Adding 127 rounds the division to nearest. Black with alpha 128 gives (0 + 255 * 127 +
        // 127) / 255 = 127, alpha 0 gives 255, and alpha 255 leaves the colour unchanged.
        for (int c = 0; c < 3; ++c)
            rgb[p * 3 + c] = static_cast<std::uint8_t>((px[c] * px[3] + 255 * (255 - px[3]) + 127) / 255);
    }
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return Error{1, std::string("JPEG: ") + error.message};
    }
    jpeg_create_compress(&info);
    // The null buffer tells libjpeg to allocate and grow the output itself; pointer and size are
    // valid after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(bitmap.width());
    info.image_height = static_cast<JDIMENSION>(bitmap.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they would overwrite a quality
    // chosen earlier, so this call sits between the two.
    jpeg_set_defaults(&info);
    // Quality 0.85 becomes 85 on libjpeg's scale, and values outside 0 to 1 are clamped. TRUE
    // keeps the quantisation tables within baseline JPEG limits.
    jpeg_set_quality(&info, static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {&rgb[static_cast<std::size_t>(info.next_scanline) * bitmap.width() * 3]};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Owned before the copy, so the buffer is freed even if allocating the Data throws.
    std::unique_ptr<unsigned char, FreeBuffer> owned(buffer);
    Data out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    return out;
}

} // namespace pf::ui
