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
#include <utility>
#include <vector>

namespace hs::engine {

void PrintTo(const TopicCatchUp::Page& page, std::ostream* out) {
    *out << "(" << page.since << ", " << page.before << ")";
}

namespace {

using Page = TopicCatchUp::Page;
using Loss = TopicCatchUp::Loss;

// Runs a catch-up from cachedHigh whose pages bring counts messages one after the other (the
// oldest of each page's seqs), the subscription's answer telling newest (0: no description);
// the request past the pages' end (before 0) brings probeFound (0: nothing) the first time, and
// nothing after. The pages asked and the loss told.
struct CatchUpRun {
    std::vector<Page> pages;
    std::optional<Loss> loss;
    std::optional<int32_t> heldAfter; // where the next subscription starts
};
CatchUpRun runCatchUp(int32_t cachedHigh, int32_t limit, int32_t newest, const std::vector<int32_t>& counts,
                      int32_t probeFound = 0) {
    CatchUpRun run;
    TopicCatchUp catchUp;
    const std::optional<Page> first = TopicCatchUp::firstPage(cachedHigh, limit);
    if (!first) return run;
    catchUp.subscribed("sub", first, limit);
    catchUp.serviceNewest(newest);
    run.pages.push_back(*first);
    std::string out = "sub";
    Page page = *first;
    size_t next = 0;
    for (int requests = 0; requests < 1000; ++requests) {
        int32_t count = 0;
        if (page.before == 0) {
            if (probeFound > 0) {
                EXPECT_TRUE(catchUp.holdsBack(std::exchange(probeFound, 0))) << "the probe's find waits";
            }
        } else {
            if (next >= counts.size()) {
                ADD_FAILURE() << "more pages than counts";
                break;
            }
            count = counts[next++];
            for (int32_t seq = page.since + 1; seq <= page.since + count; ++seq)
                catchUp.delivered(seq);
        }
        EXPECT_FALSE(catchUp.pageEnded("another request", count)) << "request " << requests;
        EXPECT_TRUE(catchUp.pageEnded(out, count)) << "request " << requests;
        const TopicCatchUp::Step step = catchUp.next();
        EXPECT_TRUE(step.ours) << "request " << requests;
        if (!step.page) {
            EXPECT_EQ(next, counts.size()) << "the catch-up ended early";
            EXPECT_FALSE(catchUp.next().ours) << "its end is told once";
            break;
        }
        EXPECT_EQ(step.limit, step.page->before == 0 ? 1 : limit);
        EXPECT_TRUE(catchUp.next().ours) << "a page is out";
        run.pages.push_back(*step.page);
        page = *step.page;
        out = "page" + std::to_string(requests);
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
         {{616, 665}, {664, 713}, {712, 717}, {716, 0}},
         std::nullopt,
         716},
        {"the service dropped the gap's oldest 60",
         616,
         716,
         {0, 36, 4},
         {{616, 665}, {664, 713}, {712, 717}, {716, 0}},
         Loss{60, 617, 716},
         716},
        {"deleted messages here and there",
         616,
         716,
         {47, 46, 4},
         {{616, 665}, {664, 713}, {712, 717}, {716, 0}},
         Loss{3, 617, 716},
         716},
        {"a gap within the first page", 616, 620, {4}, {{616, 665}, {620, 0}}, std::nullopt, 620},
        {"exactly one page", 616, 664, {48}, {{616, 665}, {664, 0}}, std::nullopt, 664},
        {"one past a page", 616, 665, {48, 1}, {{616, 665}, {664, 666}, {665, 0}}, std::nullopt, 665},
        {"nothing new", 616, 616, {0}, {{616, 665}, {616, 0}}, std::nullopt, 616},
        {"newer messages in a page than the description tells",
         616,
         620,
         {6},
         {{616, 665}, {620, 0}},
         std::nullopt,
         622},
        // The last page came back short: its newest is the newest, and what comes next takes the
        // seqs past it.
        {"no description: pages while they come back full",
         616,
         0,
         {48, 48, 10},
         {{616, 665}, {664, 713}, {712, 761}, {722, 0}},
         std::nullopt,
         722},
        {"everything since the room began", 0, 60, {48, 12}, {{0, 49}, {48, 61}, {60, 0}}, std::nullopt, 60},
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

// Where the pages seem to end, the newest message past them is asked for: a description may
// understate the newest, and without one a span members deleted ends a page short. What it
// finds, the pages go on to, and the deleted span counts as no longer held.
TEST(TopicCatchUp, WhereThePagesSeemToEndTheNewestPastThemIsAskedFor) {
    struct Case {
        const char* name;
        int32_t newest; // told by the description; 0: none
        std::vector<int32_t> counts;
        int32_t probeFound;
        std::vector<Page> pages;
        std::optional<Loss> loss;
    };
    const Case cases[] = {
        {"the description understates: 640 of 716",
         640,
         {48, 48, 28},
         716,
         {{616, 665}, {640, 0}, {640, 689}, {688, 717}, {716, 0}},
         std::nullopt},
        {"no description, 701-800 deleted",
         0,
         {48, 36, 0, 0, 44, 48, 8},
         900,
         {{616, 665},
          {664, 713},
          {700, 0},
          {700, 749},
          {748, 797},
          {796, 845},
          {844, 893},
          {892, 901},
          {900, 0}},
         Loss{100, 701, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CatchUpRun run = runCatchUp(616, 48, c.newest, c.counts, c.probeFound);
        EXPECT_EQ(run.pages, c.pages);
        EXPECT_EQ(run.heldAfter, c.probeFound);
        ASSERT_EQ(run.loss.has_value(), c.loss.has_value());
        if (c.loss) {
            EXPECT_EQ(run.loss->missing, c.loss->missing);
            EXPECT_EQ(run.loss->first, c.loss->first);
            EXPECT_EQ(run.loss->last, c.loss->last);
        }
    }
}

// The history is told where the catch-up stands as it moves (for the next start), and a
// refused page goes on from where it stopped once resumed, in the same run.
TEST(TopicCatchUp, TheHistoryIsToldWhereItStandsAndARefusedPageGoesOnWhenResumed) {
    using Mark = TopicCatchUp::Mark;
    TopicCatchUp catchUp;
    EXPECT_FALSE(catchUp.takeMark()) << "nothing known";
    catchUp.subscribed("sub", Page{616, 665}, 48);
    catchUp.serviceNewest(716);
    EXPECT_EQ(catchUp.takeMark(), (Mark{616, true}));
    EXPECT_FALSE(catchUp.takeMark()) << "told once";
    ASSERT_TRUE(catchUp.pageEnded("sub", 48));
    EXPECT_EQ(catchUp.takeMark(), (Mark{664, true}));
    ASSERT_EQ(catchUp.next().page, (Page{664, 713}));
    catchUp.pageSent("refused");
    EXPECT_FALSE(catchUp.resume()) << "it runs";
    ASSERT_TRUE(catchUp.failed("refused"));
    EXPECT_FALSE(catchUp.takeMark()) << "a stop moves nothing";
    EXPECT_FALSE(catchUp.holdsBack(720)) << "stopped: what comes is handed on";
    catchUp.delivered(720);
    EXPECT_FALSE(catchUp.next().ours);
    ASSERT_TRUE(catchUp.resume());
    EXPECT_FALSE(catchUp.resume());
    std::vector<Page> pages;
    std::string out = "again";
    for (TopicCatchUp::Step step = catchUp.next(); step.page; step = catchUp.next()) {
        pages.push_back(*step.page);
        catchUp.pageSent(out);
        ASSERT_TRUE(
            catchUp.pageEnded(out, step.page->before == 0 ? 0 : step.page->before - step.page->since - 1));
        out += "+";
    }
    EXPECT_EQ(pages, (std::vector<Page>{{664, 713}, {712, 717}, {716, 0}}));
    EXPECT_EQ(catchUp.takeMark(), (Mark{720, false})) << "its end, and what came live";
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
// on a refused page (nothing more is asked until the next subscription), what comes is handed on;
// stopped as the user signs out, what is still read waits for the next subscription.
TEST(TopicCatchUp, ALineSaidMeanwhileWaitsForTheCatchUpThatRuns) {
    enum class When { pageOut, pageDone, stopped, lost, ended };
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
        {"after a page lost as the user signs out", When::lost, 717, true},
        {"the lost page's own", When::lost, 650, false},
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
        } else if (c.when == When::lost) {
            EXPECT_TRUE(catchUp.lost("sub"));
        } else if (c.when == When::ended) {
            EXPECT_TRUE(catchUp.pageEnded("sub", 24));
            const std::optional<Page> probe = catchUp.next().page; // nothing past 640
            ASSERT_EQ(probe, (Page{640, 0}));
            catchUp.pageSent("probe");
            EXPECT_TRUE(catchUp.pageEnded("probe", 0));
        }
        EXPECT_EQ(catchUp.holdsBack(c.seq), c.heldBack);
        if (c.when != When::pageDone) continue;
        // The catch-up's pages now reach the line.
        Page last{};
        while (const std::optional<Page> page = catchUp.next().page) {
            if (page->before > 0) last = *page;
            catchUp.pageSent("next");
            EXPECT_TRUE(catchUp.pageEnded("next", page->before == 0 ? 0 : page->before - page->since - 1));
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
    catchUp.numberingRestarted(1);
    catchUp.serviceNewest(60);
    EXPECT_TRUE(catchUp.holdsBack(620)) << "nothing of the old page is handed on";
    EXPECT_TRUE(catchUp.pageEnded("sub", 0));
    std::vector<Page> pages;
    while (const std::optional<Page> page = catchUp.next().page) {
        if (page->before > 0) pages.push_back(*page);
        catchUp.pageSent("next");
        EXPECT_TRUE(catchUp.pageEnded("next", page->before == 0 ? 0 : page->before - page->since - 1));
    }
    ASSERT_EQ(pages.size(), 13u); // 620 seqs, 48 a page
    EXPECT_EQ(pages.front(), (Page{0, 49}));
    EXPECT_EQ(pages.back(), (Page{576, 621}));
    EXPECT_FALSE(catchUp.takeLoss());
    EXPECT_EQ(catchUp.resumeAfter(), 620);
}

// One restored from an older copy of its store numbers again past its newest: the history holds
// everything up to it, and goes on from there. One that changes the creation time of a room whose
// catch-up had ended has everything held compared with its messages again, from the first.
TEST(TopicCatchUp, ANumberingAnewGoesOnFromWhereTheServiceStillAgrees) {
    struct Case {
        const char* name;
        bool owing; // the subscription asks for a catch-up (else the last one had ended)
        int32_t from;
        std::optional<int32_t> heldAfter;
        std::optional<Page> nextPage; // asked at the next all-received event
    };
    const Case cases[] = {
        {"past its newest, during a catch-up", true, 6, 5, Page{5, 0}},
        {"past its newest, after the catch-up", false, 6, 5, std::nullopt},
        {"another creation time, after the catch-up", false, 1, 0, Page{0, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopicCatchUp catchUp;
        catchUp.subscribed("sub", Page{0, 49}, 48);
        catchUp.serviceNewest(15);
        for (int32_t seq = 1; seq <= 15; ++seq)
            catchUp.delivered(seq);
        ASSERT_TRUE(catchUp.pageEnded("sub", 15));
        ASSERT_EQ(catchUp.next().page, (Page{15, 0}));
        catchUp.pageSent("probe");
        ASSERT_TRUE(catchUp.pageEnded("probe", 0));
        EXPECT_TRUE(catchUp.next().ours) << "ended";
        ASSERT_EQ(catchUp.resumeAfter(), 15);
        if (c.owing) {
            catchUp.subscribed("sub2", TopicCatchUp::firstPage(15, 48), 48); // asked in the old numbering
            catchUp.numberingRestarted(c.from);
            catchUp.serviceNewest(c.from - 1);
            EXPECT_TRUE(catchUp.pageEnded("sub2", 0));
        } else {
            catchUp.numberingRestarted(c.from);
        }
        EXPECT_EQ(catchUp.resumeAfter(), c.heldAfter);
        EXPECT_EQ(catchUp.next().page, c.nextPage);
    }
}

} // namespace
} // namespace hs::engine
