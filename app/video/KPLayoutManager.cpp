// KPLayoutManager: the fill of the layout table and the one manager.
#include "app/video/KPLayoutManager.h"

#include <algorithm>
#include <iterator>
#include <mutex>

SvcLayoutDetail gSvcLayoutDetail[kSvcLayoutCount];

namespace {

using Rects = SvcLayoutRect[9];

// Records 1 to 4, as the layouts were tuned: record 3 uses five-decimal thirds and record 4
// six-decimal ones, and record 2 holds a 2 x 2 grid although its count says 2.
const Rects kTwoSideBySide = {{0, 0.25f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f, 0.5f}};
const Rects kFourGrid = {
    {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
const Rects kSixGrid = {{0, 0.3f, 0.3f, 0.3f}, {0.33333f, 0.3f, 0.3f, 0.3f}, {0.66666f, 0.3f, 0.3f, 0.3f},
                        {0, 0.6f, 0.3f, 0.3f}, {0.33333f, 0.6f, 0.3f, 0.3f}, {0.66666f, 0.6f, 0.3f, 0.3f}};
const Rects kNineGrid = {{0, 0.666666f, 0.333333f, 0.333333f},
                         {0.333333f, 0.666666f, 0.333333f, 0.333333f},
                         {0.666666f, 0.666666f, 0.333333f, 0.333333f},
                         {0, 0.333333f, 0.333333f, 0.333333f},
                         {0.333333f, 0.333333f, 0.333333f, 0.333333f},
                         {0.666666f, 0.333333f, 0.333333f, 0.333333f},
                         {0, 0, 0.333333f, 0.333333f},
                         {0.333333f, 0, 0.333333f, 0.333333f},
                         {0.666666f, 0, 0.333333f, 0.333333f}};

void fillRecord(SvcLayoutDetail& record, std::int32_t count, const Rects& rects) {
    std::copy(std::begin(rects), std::end(rects), std::begin(record.rects));
    record.count = count;
}

} // namespace

void prepareSVCLayoutDetail() {
    SvcLayoutDetail& whole = gSvcLayoutDetail[0];
    std::fill(std::begin(whole.rects), std::end(whole.rects), SvcLayoutRect{});
    whole.count = 1;
    whole.rects[0] = {0, 0, 1, 1};
    fillRecord(gSvcLayoutDetail[1], 2, kTwoSideBySide);
    fillRecord(gSvcLayoutDetail[2], 2, kFourGrid);
    fillRecord(gSvcLayoutDetail[3], 6, kSixGrid);
    fillRecord(gSvcLayoutDetail[4], 9, kNineGrid);
}

std::shared_ptr<KPLayoutManager> KPLayoutManager::getInstance() {
    // Made once even when the first calls race; the fill happens inside the guarded creation.
    static std::once_flag once;
    static std::shared_ptr<KPLayoutManager> instance;
    std::call_once(once, [] { instance = std::shared_ptr<KPLayoutManager>(new KPLayoutManager()); });
    return instance;
}

KPLayoutManager::KPLayoutManager() {
    prepareSVCLayoutDetail();
}
