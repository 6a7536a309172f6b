// GIF reading through giflib, record by record, so every frame's size is checked before its
// pixels are allocated. Frames are composed onto the logical screen the way viewers show them.
#include "platform/ui/ImageCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pf::ui {

namespace {

constexpr int kMaxSide = 32768;

struct MemoryReader {
    const Data* data;
    std::size_t offset = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) noexcept {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    std::size_t n =
        length <= 0 ? 0 : std::min(static_cast<std::size_t>(length), reader->data->size() - reader->offset);
    if (n == 0) return 0;
    std::memcpy(buffer, reader->data->data() + reader->offset, n);
    reader->offset += n;
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

Error gifError(int code) {
    const char* message = GifErrorString(code);
    return Error{1, std::string("GIF: ") + (message ? message : "unknown error " + std::to_string(code))};
}

// Reads the frame's rows (interlaced ones come in four passes) and paints each onto the canvas
// as it arrives, so a frame needs one row of memory whatever size it claims.
Result<void> paintFrame(GifFileType* gif, Bitmap& canvas, const GifImageDesc& desc, const ColorMapObject& map,
                        int transparent) {
    std::vector<GifPixelType> row(static_cast<std::size_t>(desc.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, row.data(), desc.Width) != GIF_OK) return false;
        for (int x = 0; x < desc.Width; ++x) {
            int index = row[static_cast<std::size_t>(x)];
            if (index == transparent || index >= map.ColorCount) continue; // shows what lies beneath
            const GifColorType& c = map.Colors[index];
            canvas.setPixel(desc.Left + x, desc.Top + y, {c.Red, c.Green, c.Blue, 255});
        }
        return true;
    };
    if (desc.Interlace) {
        static const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < desc.Height; y += steps[pass])
                if (!readRow(y)) return gifError(gif->Error);
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!readRow(y)) return gifError(gif->Error);
    }
    return {};
}

void clearArea(Bitmap& canvas, const GifImageDesc& desc) {
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x)
            canvas.setPixel(desc.Left + x, desc.Top + y, {});
}

// Reads one image record and appends the picture as it shows then; `control` applies to it.
Result<void> readFrame(GifFileType* gif, Bitmap& canvas, const GraphicsControlBlock& control,
                       std::vector<ImageFrame>& frames) {
    if (DGifGetImageDesc(gif) != GIF_OK) return gifError(gif->Error);
    const GifImageDesc desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxSide || desc.Height > kMaxSide)
        return Error{2, "GIF: frame " + std::to_string(frames.size() + 1) + " has an impossible size"};
    // Every frame is a whole canvas: the next one must fit beside those already kept.
    if (auto fits = checkPixelBudget("GIF", static_cast<std::uint64_t>(canvas.width()),
                                     static_cast<std::uint64_t>(canvas.height()), frames.size() + 1);
        !fits)
        return fits.error();
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) return Error{3, "GIF: frame " + std::to_string(frames.size() + 1) + " has no colour table"};
    Bitmap before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas : Bitmap();
    if (auto painted = paintFrame(gif, canvas, desc, *map, control.TransparentColor); !painted)
        return painted.error();
    double seconds = control.DelayTime < 2 ? 0.1 : control.DelayTime / 100.0;
    frames.push_back({canvas, seconds});
    if (control.DisposalMode == DISPOSE_BACKGROUND)
        clearArea(canvas, desc);
    else if (control.DisposalMode == DISPOSE_PREVIOUS)
        canvas = std::move(before);
    return {};
}

// Reads an extension; a graphic control extension sets `control` for the next frame.
Result<void> readExtension(GifFileType* gif, GraphicsControlBlock& control) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return gifError(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block) DGifExtensionToGCB(block[0], block + 1, &control);
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return gifError(gif->Error);
    return {};
}

} // namespace

Result<std::vector<ImageFrame>> decodeGif(const Data& data) {
    MemoryReader reader{&data};
    int error = 0;
    GifFile gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif) return gifError(error);
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > kMaxSide || gif->SHeight > kMaxSide)
        return Error{2, "GIF: the picture is empty or larger than 32768 pixels on a side"};
    if (auto fits = checkPixelBudget("GIF", static_cast<std::uint64_t>(gif->SWidth),
                                     static_cast<std::uint64_t>(gif->SHeight));
        !fits)
        return fits.error();
    Bitmap canvas(gif->SWidth, gif->SHeight); // transparent where no frame has painted
    std::vector<ImageFrame> frames;
    const GraphicsControlBlock none{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    GraphicsControlBlock control = none;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return gifError(gif->Error);
        Result<void> done;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            done = readFrame(gif.get(), canvas, control, frames);
            control = none; // a control block governs only the frame after it
        } else if (type == EXTENSION_RECORD_TYPE) {
            done = readExtension(gif.get(), control);
        }
        if (!done) return done.error();
    } while (type != TERMINATE_RECORD_TYPE);
    if (frames.empty()) return Error{3, "GIF: the file holds no picture"};
    return frames;
}

} // namespace pf::ui
