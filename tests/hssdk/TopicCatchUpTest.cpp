// A topic's catch-up after a subscription: which pages it asks for, oldest first, up to the
// newest message the service held; what it counts as no longer held; and where the next
// subscription starts, after a newcomer's page, messages that came live, or a catch-up that was
// stopped.
#include "TopicCatchUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace hs::engine {

void PrintTo(const TopicCatchUp::Page& page, std::ostream* out) {
    *out << "(" << page.since << ", " << page.before << ")";
}

namespace {

using Page = TopicCatchUp::Page;
using Loss = TopicCatchUp::Loss;

// Runs a catch-up from cachedHigh whose pages bring counts messages one after the other, the
// subscription's answer telling newest (0: no description); the pages asked and the loss told.
struct CatchUpRun {
    std::vector<Page> pages;
    std::optional<Loss> loss;
    std::optional<int32_t> heldAfter; // where the next subscription starts
};
CatchUpRun runCatchUp(int32_t cachedHigh, int32_t limit, int32_t newest, const std::vector<int32_t>& counts) {
    CatchUpRun run;
    TopicCatchUp catchUp;
    const std::optional<Page> first = TopicCatchUp::firstPage(cachedHigh, limit);
    if (!first) return run;
    catchUp.subscribed("sub", first, limit);
    catchUp.serviceNewest(newest);
    run.pages.push_back(*first);
    std::string out = "sub";
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_FALSE(catchUp.pageEnded("another request", counts[i])) << "page " << i;
        EXPECT_TRUE(catchUp.pageEnded(out, counts[i])) << "page " << i;
        const TopicCatchUp::Step step = catchUp.next();
        EXPECT_TRUE(step.ours) << "page " << i;
        if (!step.page) {
            EXPECT_EQ(i + 1, counts.size()) << "the catch-up ended early";
            EXPECT_FALSE(catchUp.next().ours) << "its end is told once";
            break;
        }
        EXPECT_TRUE(catchUp.next().ours) << "a page is out";
        run.pages.push_back(*step.page);
        out = "page" + std::to_string(i);
        catchUp.pageSent(out);
    }
    run.loss = catchUp.takeLoss();
    EXPECT_FALSE(catchUp.takeLoss()) << "a loss is told once";
    run.heldAfter = catchUp.resumeAfter();
    return run;
}

TEST(TopicCatchUp, AsksForTheGapAPageAtATimeOldestFirstAndCountsWhatTheServiceNoLongerHad) {
    struct Case {
        const char* name;
        int32_t heldUpTo;
        int32_t newest; // 0: the answer had no description
        std::vector<int32_t> counts;
        std::vector<Page> pages;
        std::optional<Loss> loss;
        int32_t heldAfter;
    };
    const Case cases[] = {
        {"a gap of 100, all held",
         616,
         716,
         {48, 48, 4},
         {{616, 665}, {664, 713}, {712, 717}},
         std::nullopt,
         716},
        {"the service dropped the gap's oldest 60",
         616,
         716,
         {0, 36, 4},
         {{616, 665}, {664, 713}, {712, 717}},
         Loss{60, 617, 716},
         716},
        {"deleted messages here and there",
         616,
         716,
         {47, 46, 4},
         {{616, 665}, {664, 713}, {712, 717}},
         Loss{3, 617, 716},
         716},
        {"a gap within the first page", 616, 620, {4}, {{616, 665}}, std::nullopt, 620},
        {"exactly one page", 616, 664, {48}, {{616, 665}}, std::nullopt, 664},
        {"one past a page", 616, 665, {48, 1}, {{616, 665}, {664, 666}}, std::nullopt, 665},
        {"nothing new", 616, 616, {0}, {{616, 665}}, std::nullopt, 616},
        {"newer messages in a page than the description tells",
         616,
         620,
         {6},
         {{616, 665}},
         std::nullopt,
         620},
        {"no description: pages while they come back full",
         616,
         0,
         {48, 48, 10},
         {{616, 665}, {664, 713}, {712, 761}},
         std::nullopt,
         760},
        {"everything since the room began", 0, 60, {48, 12}, {{0, 49}, {48, 61}}, std::nullopt, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CatchUpRun run = runCatchUp(c.heldUpTo, 48, c.newest, c.counts);
        EXPECT_EQ(run.pages, c.pages);
        EXPECT_EQ(run.heldAfter, c.heldAfter);
        ASSERT_EQ(run.loss.has_value(), c.loss.has_value());
        if (c.loss) {
            EXPECT_EQ(run.loss->missing, c.loss->missing);
            EXPECT_EQ(run.loss->first, c.loss->first);
            EXPECT_EQ(run.loss->last, c.loss->last);
        }
    }
}

TEST(TopicCatchUp, TheFirstPageIsTheOldestAfterWhatIsHeld) {
    struct Case {
        int32_t heldUpTo;
        int32_t limit;
        std::optional<Page> first;
    };
    const Case cases[] = {{0, 48, Page{0, 49}},
                          {-5, 48, std::nullopt},
                          {7, 0, std::nullopt},
                          {7, 48, Page{7, 56}},
                          {INT_MAX - 49, 48, Page{INT_MAX - 49, INT_MAX}},
                          {INT_MAX - 48, 48, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldUpTo);
        const std::optional<Page> first = TopicCatchUp::firstPage(c.heldUpTo, c.limit);
        ASSERT_EQ(first.has_value(), c.first.has_value());
        if (first) {
            EXPECT_EQ(*first, *c.first);
        }
    }
}

// A lost connection or a refused page stops the catch-up where its answered pages reach: the
// next subscription starts there, whatever the history received live meanwhile.
TEST(TopicCatchUp, AStoppedCatchUpIsOwedFromWhereItsAnsweredPagesReach) {
    enum class Stop { connectionLost, pageRefused, resubscribed };
    for (Stop stop : {Stop::connectionLost, Stop::pageRefused, Stop::resubscribed}) {
        SCOPED_TRACE(static_cast<int>(stop));
        TopicCatchUp catchUp;
        EXPECT_FALSE(catchUp.resumeAfter());
        catchUp.subscribed("sub", Page{616, 665}, 48);
        catchUp.serviceNewest(2000);
        EXPECT_EQ(catchUp.resumeAfter(), 616);
        ASSERT_TRUE(catchUp.pageEnded("sub", 40)); // 8 no longer held
        ASSERT_TRUE(catchUp.next().page);
        catchUp.pageSent("page1");
        catchUp.delivered(2001); // came live meanwhile
        EXPECT_EQ(catchUp.resumeAfter(), 664);
        EXPECT_FALSE(catchUp.failed("sub")) << "not the page out";
        switch (stop) {
        case Stop::connectionLost:
            EXPECT_TRUE(catchUp.interrupt());
            EXPECT_FALSE(catchUp.interrupt());
            break;
        case Stop::pageRefused:
            EXPECT_TRUE(catchUp.failed("page1"));
            break;
        case Stop::resubscribed:
            catchUp.subscribed("sub2", Page{664, 713}, 48);
            break;
        }
        const std::optional<Loss> loss = catchUp.takeLoss();
        ASSERT_TRUE(loss) << "what was found missing is told when it stops";
        EXPECT_EQ(loss->missing, 8);
        EXPECT_EQ(loss->first, 617);
        EXPECT_EQ(loss->last, 664);
        EXPECT_EQ(catchUp.resumeAfter(), 664);
        EXPECT_FALSE(catchUp.pageEnded("page1", 48)) << "a late answer of the stopped page";
        if (stop != Stop::resubscribed) {
            EXPECT_FALSE(catchUp.next().ours);
        }
    }
}

// A newcomer is shown the newest page; from its answer on, the topic holds everything, also what
// comes live after it, and a cut ends none of that: the next subscription goes on from there.
// Before any answer nothing is known, and the history is asked instead.
TEST(TopicCatchUp, AfterTheNewestPageEverythingHandedOnIsHeldThroughACut) {
    struct Case {
        const char* name;
        int32_t newest;            // the answer's description
        std::vector<int32_t> live; // handed on after the answer
        int32_t heldAfter;
    };
    const Case cases[] = {{"a room with 30 messages", 30, {31, 32}, 32},
                          {"an empty room", 0, {}, 0},
                          {"an empty room that fills", 0, {1, 2, 3}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopicCatchUp catchUp;
        catchUp.subscribed("sub", std::nullopt, 48);
        catchUp.serviceNewest(c.newest);
        for (int32_t seq = std::max(1, c.newest - 47); seq <= c.newest; ++seq)
            catchUp.delivered(seq); // the page
        EXPECT_FALSE(catchUp.resumeAfter()) << "not before the answer's end";
        EXPECT_FALSE(catchUp.pageEnded("sub", std::min(c.newest, 48))) << "no catch-up";
        EXPECT_FALSE(catchUp.next().ours);
        for (int32_t seq : c.live)
            catchUp.delivered(seq);
        EXPECT_FALSE(catchUp.interrupt()) << "the connection is lost: no catch-up stops";
        EXPECT_EQ(catchUp.resumeAfter(), c.heldAfter);
        EXPECT_EQ(TopicCatchUp::firstPage(*catchUp.resumeAfter(), 48), (Page{c.heldAfter, c.heldAfter + 49}));
    }
    TopicCatchUp cutBeforeTheAnswer;
    cutBeforeTheAnswer.subscribed("sub", std::nullopt, 48);
    cutBeforeTheAnswer.delivered(5);
    cutBeforeTheAnswer.interrupt();
    EXPECT_FALSE(cutBeforeTheAnswer.pageEnded("sub", 1));
    EXPECT_FALSE(cutBeforeTheAnswer.resumeAfter()) << "the answer that would tell never came";
}

// A message said while a catch-up runs is newer than the page it fetches: it waits, and the
// catch-up goes on to it, so the pages bring it in its turn. Once the catch-up ended, or stopped
// on a refused page (nothing more is asked until the next subscription), what comes is handed on.
TEST(TopicCatchUp, ALineSaidMeanwhileWaitsForTheCatchUpThatRuns) {
    enum class When { pageOut, pageDone, stopped, ended };
    struct Case {
        const char* name;
        When when;
        int32_t seq;
        bool heldBack;
    };
    const Case cases[] = {
        {"past the page out", When::pageOut, 717, true},
        {"the page out's own", When::pageOut, 650, false},
        {"between pages", When::pageDone, 717, true},
        {"after a refused page", When::stopped, 717, false},
        {"after the end", When::ended, 717, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopicCatchUp catchUp;
        catchUp.subscribed("sub", TopicCatchUp::firstPage(616, 48), 48); // (616, 665)
        catchUp.serviceNewest(c.when == When::ended ? 640 : 700);
        if (c.when == When::pageDone) {
            EXPECT_TRUE(catchUp.pageEnded("sub", 48));
        } else if (c.when == When::stopped) {
            EXPECT_TRUE(catchUp.failed("sub"));
        } else if (c.when == When::ended) {
            EXPECT_TRUE(catchUp.pageEnded("sub", 24));
        }
        EXPECT_EQ(catchUp.holdsBack(c.seq), c.heldBack);
        if (c.when != When::pageDone) continue;
        // The catch-up's pages now reach the line.
        Page last{};
        while (const std::optional<Page> page = catchUp.next().page) {
            last = *page;
            catchUp.pageSent("next");
            EXPECT_TRUE(catchUp.pageEnded("next", page->before - page->since - 1));
        }
        EXPECT_EQ(last.before - 1, c.seq);
        EXPECT_EQ(catchUp.resumeAfter(), c.seq);
    }
}

// The service numbers the topic anew while the subscription's first page, asked in the old
// numbering, is out: that page delivers nothing, and the catch-up starts over from seq 1 up to
// the newest of the new numbering, a line said meanwhile included.
TEST(TopicCatchUp, ANumberingAnewStartsTheCatchUpOverFromItsFirstMessage) {
    TopicCatchUp catchUp;
    catchUp.subscribed("sub", TopicCatchUp::firstPage(616, 48), 48); // asked in the old numbering
    catchUp.numberingRestarted();
    catchUp.serviceNewest(60);
    EXPECT_TRUE(catchUp.holdsBack(620)) << "nothing of the old page is handed on";
    EXPECT_TRUE(catchUp.pageEnded("sub", 0));
    std::vector<Page> pages;
    while (const std::optional<Page> page = catchUp.next().page) {
        pages.push_back(*page);
        catchUp.pageSent("next");
        EXPECT_TRUE(catchUp.pageEnded("next", page->before - page->since - 1));
    }
    ASSERT_EQ(pages.size(), 13u); // 620 seqs, 48 a page
    EXPECT_EQ(pages.front(), (Page{0, 49}));
    EXPECT_EQ(pages.back(), (Page{576, 621}));
    EXPECT_FALSE(catchUp.takeLoss());
    EXPECT_EQ(catchUp.resumeAfter(), 620);
}

} // namespace
} // namespace hs::engine
