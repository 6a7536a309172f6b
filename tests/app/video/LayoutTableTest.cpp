// The tile layout table as the placement pass reads it: the
// five records with their literal fractions, one manager, and a second fill changing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/video/KPLayoutManager.h"

namespace {

struct Case {
    int record;
    int count;
    std::vector<SvcLayoutRect> rects; // the rest are zero
};

TEST(LayoutTableTest, TheManagerFillsTheFiveRecordsOnceAndRefillingChangesNothing) {
    auto manager = KPLayoutManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(KPLayoutManager::getInstance(), manager);

    const float t5 = 0.33333f, tt5 = 0.66666f, t6 = 0.333333f, tt6 = 0.666666f;
    const Case cases[] = {
        {0, 1, {{0, 0, 1, 1}}},
        {1, 2, {{0, 0.25f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f, 0.5f}}},
        {2, 2, {{0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}}},
        {3,
         6,
         {{0, 0.3f, 0.3f, 0.3f},
          {t5, 0.3f, 0.3f, 0.3f},
          {tt5, 0.3f, 0.3f, 0.3f},
          {0, 0.6f, 0.3f, 0.3f},
          {t5, 0.6f, 0.3f, 0.3f},
          {tt5, 0.6f, 0.3f, 0.3f}}},
        {4,
         9,
         {{0, tt6, t6, t6},
          {t6, tt6, t6, t6},
          {tt6, tt6, t6, t6},
          {0, t6, t6, t6},
          {t6, t6, t6, t6},
          {tt6, t6, t6, t6},
          {0, 0, t6, t6},
          {t6, 0, t6, t6},
          {tt6, 0, t6, t6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const SvcLayoutDetail& record = gSvcLayoutDetail[c.record];
        EXPECT_EQ(record.count, c.count);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const SvcLayoutRect expected =
                i < static_cast<int>(c.rects.size()) ? c.rects[i] : SvcLayoutRect{};
            EXPECT_EQ(record.rects[i], expected); // exact single-precision literals
        }
    }
    // Five- and six-decimal thirds are different values.
    EXPECT_NE(gSvcLayoutDetail[3].rects[1].x, gSvcLayoutDetail[4].rects[1].x);

    SvcLayoutDetail before[kSvcLayoutCount];
    std::memcpy(before, gSvcLayoutDetail, sizeof before);
    prepareSVCLayoutDetail();
    EXPECT_EQ(std::memcmp(before, gSvcLayoutDetail, sizeof before), 0);
}

} // namespace
