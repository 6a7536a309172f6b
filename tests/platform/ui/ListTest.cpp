// Tables and collections: views made only for visible rows, reused by identifier after
// scrolling and reloading, selection by a person versus by the program, a table sized to its
// rows, and the border of the scroll view around a list.
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// One object serves as data source and delegate, and records what the table asks of it: fresh
// counts the cells it had to build itself, selections the rows reported to it.
struct Names : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names;
    int fresh = 0;
    std::vector<int> selections;
    int numberOfRows(TableView&) override { return static_cast<int>(names.size()); }
    std::shared_ptr<View> viewFor(TableView& table, const std::string&, int row) override {
        // makeView hands back a pooled cell, or one from a registered nib; a null result means
        // there is neither, and the cell is built below.
        auto cell = std::dynamic_pointer_cast<TextField>(table.makeView("name", nullptr));
        if (!cell) {
            ++fresh;
            cell = TextField::label("");
            // The identifier must be the one makeView is asked for, as that is how a scrolled-out
            // cell is found again. Without it each row would cost a new cell.
            cell->setIdentifier("name");
        }
        // Set on reused cells too, since they still hold the name of the row they showed before.
        cell->setStringValue(names[static_cast<std::size_t>(row)]);
        return cell;
    }
    bool shouldSelectRow(TableView&, int row) override { return row != 3; }
    void selectionDidChange(TableView& t) override { selections.push_back(t.selectedRow()); }
};

class ListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 300, 200});
        window->makeKeyAndOrderFront();
        for (int i = 0; i < 100; ++i) names->names.push_back("name " + std::to_string(i));
        table->setDataSource(names);
        table->setDelegate(names);
        // No column is added, yet the tests use column 0 and tableColumns().back(): a table
        // without declared columns still works as one with a single column.
        window->contentView()->addSubview(table);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Names> names = std::make_shared<Names>();
    std::shared_ptr<TableView> table = TableView::create({0, 0, 200, 120}); // five 24-point rows
};

TEST_F(ListTest, MakesViewsForVisibleRowsOnlyAndReusesThemWhenScrolling) {
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 100);
    EXPECT_EQ(table->visibleRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(names->fresh, 5);
    // Keeping a pointer to this view does not keep it out of the pool: after scrolling, fresh is
    // still 5.
    auto first = table->view(0, 0);
    table->scrollTo(240); // rows 10 to 14
    EXPECT_EQ(table->visibleRows(), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(names->fresh, 5) << "scrolled-out views are reused";
    EXPECT_EQ(std::dynamic_pointer_cast<TextField>(table->view(0, 10))->stringValue(), "name 10");
    // A row that has scrolled out has no view, even though it had one a moment ago.
    EXPECT_EQ(table->view(0, 0), nullptr);
    // 100 rows of 24 points are 2400 high, so a 120-point table can scroll to 2280 at most, which
    // puts row 99 last.
    table->scrollTo(10'000); // clamped to the last rows
    EXPECT_EQ(table->visibleRows().back(), 99);
    table->reloadData();
    EXPECT_EQ(names->fresh, 5) << "reloading reuses too";
    // viewsMade counts views handed over, new or reused: five each for the first load, two scrolls
    // and the reload.
    EXPECT_EQ(table->viewsMade(), 20);
    (void)first;
}

TEST_F(ListTest, RowViewsComeFromARegisteredNibWhenThePoolIsEmpty) {
    int loads = 0;
    // The label is returned without an identifier; the table gives it the one the nib was
    // registered under, as the last check shows.
    Nib::registerNib("NameCell", [&](Responder&) -> std::vector<std::shared_ptr<Responder>> {
        ++loads;
        return {TextField::label("from nib")};
    });
    table->registerNib("NameCell", "name");
    table->reloadData();
    // One load for each visible row, and the delegate's own branch for a null cell is not reached.
    EXPECT_EQ(loads, 5);
    EXPECT_EQ(names->fresh, 0);
    EXPECT_EQ(table->view(0, 2)->identifier(), "name");
}

TEST_F(ListTest, PersonSelectsAndTheProgramSelectsQuietly) {
    table->reloadData();
    // -1 marks an action that has not been called.
    int clicked = -1, doubled = -1;
    table->onClick = [&](int row) { clicked = row; };
    table->onDoubleClick = [&](int row) { doubled = row; };
    EXPECT_TRUE(table->clickRow(2));
    // The selection changes within the click; the action alone waits for drain.
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(clicked, -1) << "the click's action comes on the next turn";
    drain();
    EXPECT_EQ(clicked, 2);
    EXPECT_FALSE(table->clickRow(3)) << "the delegate refuses row 3";
    EXPECT_EQ(table->selectedRow(), 2);
    // Row 7 is below the five rows in view and can still be double-clicked. It also becomes the
    // selection, hence the 7 in the list checked below.
    EXPECT_TRUE(table->doubleClickRow(7));
    drain();
    EXPECT_EQ(doubled, 7);
    table->selectRow(9); // the program's choice: no delegate call
    EXPECT_EQ(names->selections, (std::vector<int>{2, 7}));
    // With five names left, the selected row 9 no longer exists, and reloadData must not keep it.
    names->names.resize(5);
    table->reloadData();
    EXPECT_EQ(table->selectedRow(), -1) << "a selection past the end is dropped";
    // Row 1 exists and the delegate allows it, so the refusal comes from the table being hidden.
    table->setHidden(true);
    EXPECT_FALSE(table->clickRow(1));
}

TEST_F(ListTest, SizeToFitShowsEveryRowAcrossTheWidthFromTheTop) {
    struct Case {
        int rows;
        double width;  // given to the table before fitting, kept
        double height; // of the table afterwards
    };
    // Heights are rows times 24: 12 rows give 288, 2 give 48, and an empty table shrinks to 0.
    for (const Case& c : {Case{12, 260, 288}, Case{2, 150, 48}, Case{0, 200, 0}}) {
        SCOPED_TRACE(c.rows);
        names->names.resize(static_cast<std::size_t>(c.rows));
        // The table is shared by the cases and the previous one resized it, so each starts from
        // the same frame.
        table->setFrame({0, 0, 200, 120});
        table->reloadData();
        // With 12 rows the table really is scrolled at this point, so the zero offset checked
        // below is the work of sizeToFit.
        table->scrollTo(48);
        table->setFrameSize({c.width, 120});
        table->sizeToFit();
        EXPECT_EQ(table->frame(), (Rect{0, 0, c.width, c.height}));
        EXPECT_EQ(table->tableColumns().back().width, c.width);
        EXPECT_EQ(table->scrollOffset(), 0);
        EXPECT_EQ(table->visibleRows().size(), static_cast<std::size_t>(c.rows));
        for (int row = 0; row < c.rows; ++row) {
            auto cell = table->view(0, row);
            ASSERT_NE(cell, nullptr) << "row " << row << " has its view";
            EXPECT_EQ(cell->frame(), (Rect{0, row * 24.0, c.width, 24}));
        }
    }
}

// The width set for the last column is only a starting value: 300 - 120 leaves it 180 instead of
// 50. At a table width of 100 the rest would be -20, and it stops at 0.
TEST_F(ListTest, SizeToFitGivesTheLastColumnWhatTheOthersLeave) {
    auto wide = TableView::create({0, 0, 300, 100});
    wide->addTableColumn({"name", 120, "Name"});
    wide->addTableColumn({"state", 50, "State"});
    wide->sizeToFit();
    EXPECT_EQ(wide->tableColumns()[0].width, 120);
    EXPECT_EQ(wide->tableColumns()[1].width, 180);
    wide->setFrameSize({100, 0});
    wide->sizeToFit();
    EXPECT_EQ(wide->tableColumns()[1].width, 0) << "the others fill it already";
}

TEST_F(ListTest, ScrollViewBorderIsTheBezelUntilChanged) {
    auto scroll = ScrollView::create({0, 0, 200, 120});
    window->contentView()->addSubview(scroll);
    EXPECT_EQ(scroll->borderType(), BorderType::bezelBorder);
    struct Case {
        BorderType type;
        const char* shown;
    };
    // The bezel comes last, so returning to the default is tested as a change too.
    for (const Case& c : {Case{BorderType::noBorder, "none"}, Case{BorderType::lineBorder, "line"},
                          Case{BorderType::grooveBorder, "groove"}, Case{BorderType::bezelBorder, "bezel"}}) {
        SCOPED_TRACE(c.shown);
        scroll->setBorderType(c.type);
        EXPECT_EQ(scroll->borderType(), c.type);
        EXPECT_EQ(scroll->automationProperties().value("border"), c.shown);
    }
}

struct Tiles : CollectionViewDataSource, CollectionViewDelegate {
    int count = 30;
    std::vector<IndexPath> selected;
    int numberOfItems(CollectionView&, int) override { return count; }
    // The item always comes from the collection, either reused or from the registered factory, so
    // its title has to be set for each path.
    std::shared_ptr<CollectionViewItem> itemFor(CollectionView& view, IndexPath path) override {
        auto item = view.makeItem("tile", path);
        item->setTitle("tile " + std::to_string(path.item));
        return item;
    }
    void didSelect(CollectionView&, const std::set<IndexPath>& paths) override {
        // Appends rather than replaces, so the vector holds the full history of reported
        // selections.
        selected.insert(selected.end(), paths.begin(), paths.end());
    }
};

TEST_F(ListTest, CollectionLaysItemsInRowsAndReusesThem) {
    auto tiles = std::make_shared<Tiles>();
    auto collection = CollectionView::create({0, 0, 230, 220});
    // Two items and a gap take 210 of the 230 points, and a third would need 320. The third row
    // would start at 220, just where the view ends, so four items are visible.
    collection->setLayout({{100, 100}, 10, 10, {}}); // two columns, two rows visible
    int made = 0;
    collection->registerItem("tile", [&] {
        ++made;
        return CollectionViewItem::create();
    });
    collection->setDataSource(tiles);
    collection->setDelegate(tiles);
    window->contentView()->addSubview(collection);
    collection->reloadData();
    EXPECT_EQ(collection->visibleIndexPaths().size(), 4u);
    // Item 3 is in the second column of the second row, and each step is 100 + 10 points.
    EXPECT_EQ(collection->frameOfItem({0, 3}), (Rect{110, 110, 100, 100}));
    // 440 / 110 is row 4, whose first item is 4 x 2 = 8. The four items now shown are the four
    // made before.
    collection->scrollTo(440); // rows 4 and 5
    EXPECT_EQ(collection->visibleIndexPaths().front(), (IndexPath{0, 8}));
    EXPECT_EQ(made, 4);
    EXPECT_TRUE(collection->clickItem({0, 9}));
    EXPECT_TRUE(collection->item({0, 9})->isSelected());
    EXPECT_EQ(tiles->selected, (std::vector<IndexPath>{{0, 9}}));
    // The program's choice replaces the person's selection and is not reported: the history stays
    // at one entry.
    collection->setSelectionIndexPaths({{0, 8}});
    EXPECT_FALSE(collection->item({0, 9})->isSelected());
    EXPECT_EQ(tiles->selected.size(), 1u);
}

} // namespace
