// The in-call view's table of tile layouts, gSvcLayoutDetail: five records, each a count and
// nine rectangles given as fractions of the video area (x and width of its width, y and height
// of its height, origin at the bottom left). The one KPLayoutManager fills it when it is made;
// the in-call view makes it while loading, before its first placement pass, which is the only
// reader. The placement pass never reads `count`.
#pragma once

#include <cstdint>
#include <memory>

struct SvcLayoutRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const SvcLayoutRect&) const = default;
};

struct SvcLayoutDetail {
    std::int32_t count = 0;
    SvcLayoutRect rects[9];
};

inline constexpr int kSvcLayoutCount = 5;

// Zero until the manager (or prepareSVCLayoutDetail) fills it. Written only by the fill, which
// writes the same values every time; read on the main thread.
extern SvcLayoutDetail gSvcLayoutDetail[kSvcLayoutCount];

// Fills gSvcLayoutDetail; filling again changes nothing.
void prepareSVCLayoutDetail();

class KPLayoutManager {
public:
    // The one manager, made (and the table filled) on first use, from any thread.
    static std::shared_ptr<KPLayoutManager> getInstance();

    std::int32_t localWidth = 0; // kept as declared; nothing reads them
    std::int32_t localHeight = 0;

private:
    KPLayoutManager();
};
