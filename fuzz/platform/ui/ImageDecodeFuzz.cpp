// Feeds the picture decoders. Byte 0 says how the rest is read: as it is, or after a PNG, a JPEG
// or a GIF signature, so that every input reaches a decoder's header and the sizes it declares.
// The decoders must never crash; a picture they accept holds no more pixels than the budget,
// and every frame of a GIF they accept is a whole picture of the GIF's size with a positive
// duration, the first one being what decodeImage gives for a GIF.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/ImageCodec.h"

namespace {

const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
const std::uint8_t kGif[] = {'G', 'I', 'F', '8', '9', 'a'};

void check(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off); // a refusal's warning per input would drown the output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    pf::Data bytes;
    switch (data[0] % 4) {
    case 1:
        bytes.assign(std::begin(kPng), std::end(kPng));
        break;
    case 2:
        bytes.assign(std::begin(kJpeg), std::end(kJpeg));
        break;
    case 3:
        bytes.assign(std::begin(kGif), std::end(kGif));
        break;
    default:
        break;
    }
    bytes.insert(bytes.end(), data + 1, data + size);

    auto still = pf::ui::decodeImage(bytes);
    if (still.ok())
        check(pf::ui::fitsPixelBudget(static_cast<std::uint64_t>(still.value().width()),
                                      static_cast<std::uint64_t>(still.value().height())));
    auto frames = pf::ui::decodeGif(bytes);
    if (frames.ok()) {
        const auto& first = frames.value().front().bitmap;
        check(pf::ui::fitsPixelBudget(static_cast<std::uint64_t>(first.width()),
                                      static_cast<std::uint64_t>(first.height()), frames.value().size()));
        for (const auto& frame : frames.value())
            check(frame.bitmap.width() == first.width() && frame.bitmap.height() == first.height() &&
                  frame.duration > 0);
        // decodeGif reads whatever giflib takes for a GIF ("GIF71a" too); decodeImage only what
        // carries a GIF signature, as Image::fromData hands over.
        if (pf::ui::sniffImageFormat(bytes) == pf::ui::ImageFormat::gif)
            check(still.ok() && still.value() == first);
    }
    return 0;
}
