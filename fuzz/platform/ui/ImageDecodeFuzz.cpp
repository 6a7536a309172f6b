// Feeds arbitrary bytes to the picture decoders: they must never crash, and every frame of a GIF
// they accept must be a whole picture of the GIF's size with a positive duration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::Data bytes(data, data + size);
    auto still = pf::ui::decodeImage(bytes);
    auto frames = pf::ui::decodeGif(bytes);
    if (frames.ok()) {
        auto& first = frames.value().front().bitmap;
        for (auto& frame : frames.value())
            if (frame.bitmap.width() != first.width() || frame.bitmap.height() != first.height() ||
                frame.duration <= 0)
                std::abort();
        if (!still.ok() || still.value() != first) std::abort();
    }
    return 0;
}
