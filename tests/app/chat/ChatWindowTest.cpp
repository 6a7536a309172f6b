// The chat window as a person meets it, without a joined conversation: opening through the chat
// services, the window's own close (and only its own) telling the opener, Return and Shift+Return
// in the input, the permission's effect on the controls, emoji from the picker at the caret, the
// member picker's tick, choice, search, reads and a member list that cannot be read, the three
// popovers' appearance, the language change, and the message preview's outlets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatServices.h"
#include "app/chat/EmojiPopover.h"
#include "app/chat/PeoplePopover.h"
#include "app/core/Seam.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/main/Patience.h"

namespace {

class ChatWindow : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        registerWidgetsArea();
        ChatPageWindowC::registerScene();
        m_chat = std::make_unique<chattest::StartedWrapper>();
        m_services = ChatServices::create(m_chat->wrapper);
        seam::registerHandler<ChatServicesSeam>(m_services);
        m_services->showChatWindow("grp", [this] { ++m_hidden; });
        pf::RunLoop::main().runUntilIdle();
        m_window = pf::ui::automation::findWindow("chatWindow");
        ASSERT_NE(m_window, nullptr);
        m_page = std::dynamic_pointer_cast<ChatPageViewController>(m_window->contentViewController());
        ASSERT_NE(m_page, nullptr);
    }
    void TearDown() override {
        m_page.reset();
        m_window.reset();
        m_services.reset();
        m_chat.reset();
        CoreTest::TearDown();
    }

    std::unique_ptr<chattest::StartedWrapper> m_chat;
    std::shared_ptr<ChatServices> m_services;
    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<ChatPageViewController> m_page;
    int m_hidden = 0;
};

TEST_F(ChatWindow, OpensFloatingAndOnlyItsOwnCloseTellsTheOpener) {
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->level(), 3);
    EXPECT_TRUE(m_window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
    EXPECT_TRUE(m_window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
    EXPECT_TRUE(m_page->isVisible());
    EXPECT_EQ(m_page->groupStr(), "grp");

    auto other = pf::ui::Window::create({10, 10, 200, 100});
    other->makeKeyAndOrderFront();
    other->close();
    EXPECT_EQ(m_hidden, 0);
    EXPECT_TRUE(m_page->isVisible());

    m_window->close();
    EXPECT_EQ(m_hidden, 1);
    EXPECT_FALSE(m_page->isVisible());
    EXPECT_TRUE(m_page->messages().empty());

    // Shown again, the same window and page come back.
    m_services->showChatWindow("grp", [this] { m_hidden += 10; });
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_page->isVisible());
}

TEST_F(ChatWindow, ReturnSendsNothingFromAnEmptyInputAndShiftReturnBreaksTheLine) {
    auto input = m_page->inputView();
    ASSERT_NE(input, nullptr);
    m_window->makeKeyAndOrderFront();
    ASSERT_TRUE(m_window->makeFirstResponder(input));
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("return").ok());
    EXPECT_EQ(input->string(), "");
    input->setString("ab");
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("shift+return").ok());
    EXPECT_EQ(input->string(), "ab\n");
}

TEST_F(ChatWindow, ThePermissionShapesTheControls) {
    struct Case {
        KPChatOptionsType option;
        bool muteShown;
        bool titleShown;
        const char* titleKey;
        bool chooserShown;
    } cases[] = {
        {KPChatOptionsType::publicAndPrivate, false, true, "chat.sendTo", true},
        {KPChatOptionsType::publicOnly, false, false, "chat.onlypublic", false},
        {KPChatOptionsType::allMuted, true, false, "chat.onlypublic", false}, // the rest unchanged
        {KPChatOptionsType::publicAndPrivate, false, true, "chat.sendTo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        m_page->applyChatOption(c.option);
        EXPECT_EQ(!m_page->allMuteView()->isHidden(), c.muteShown);
        EXPECT_EQ(!m_page->sendTitle()->isHidden(), c.titleShown);
        EXPECT_EQ(m_page->sendTitle()->stringValue(), LanguageTool::localizedString(c.titleKey, "InfoPlist"));
        EXPECT_EQ(!m_page->customView()->isHidden(), c.chooserShown);
    }
    auto layer = m_page->customView()->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_DOUBLE_EQ(layer->borderWidth(), 1);
}

TEST_F(ChatWindow, AnEmojiChosenInThePickerGoesToTheCaretAndThePickerCloses) {
    auto input = m_page->inputView();
    input->setString("hello world");
    input->setSelectedRange({5, 0});
    m_page->buttonMethodAciton(m_page->emojiBtn());
    ASSERT_TRUE(m_page->popover()->isShown());
    ASSERT_FALSE(m_page->emojiVc()->emojiPackages().empty());
    const std::string first = m_page->emojiVc()->emojiPackages().front();

    auto grid = m_page->emojiVc()->collectionView();
    ASSERT_TRUE(grid->clickItem({0, 0}));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(input->string(), "hello" + first + " world");
    EXPECT_EQ(input->selectedRange(), (pf::ui::TextRange{7, 0}));
    EXPECT_FALSE(m_page->popover()->isShown());
}

// Escape closes the emoji and member pickers, also while the member search is being typed in;
// the key went to the chat window alone and both stayed open.
TEST_F(ChatWindow, EscapeClosesTheEmojiAndMemberPickers) {
    struct Case {
        const char* what;
        std::function<void()> open;
        std::shared_ptr<pf::ui::Popover> popover;
        const char* typeInto; // a field of the picker typed into first; nullptr: none
    };
    const Case cases[] = {
        {"emoji", [this] { m_page->buttonMethodAciton(m_page->emojiBtn()); }, m_page->popover(), nullptr},
        {"members", [this] { m_page->choosePeopleBtn(); }, m_page->peoplePopover(), nullptr},
        {"members, searching", [this] { m_page->choosePeopleBtn(); }, m_page->peoplePopover(), "searchFd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_TRUE(c.popover->isShown());
        if (c.typeInto) {
            ASSERT_TRUE(pf::ui::automation::type(c.typeInto, "zh").ok());
        }
        ASSERT_TRUE(pf::ui::automation::pressKeyNamed("escape").ok());
        EXPECT_FALSE(c.popover->isShown());
        EXPECT_TRUE(m_window->isVisible()) << "the chat window stays";
    }
}

TEST_F(ChatWindow, TheThreePopoversShowInTheAquaAppearance) {
    struct Case {
        const char* what;
        std::function<void()> open;
        std::shared_ptr<pf::ui::Popover> popover;
        const char* inside; // a control of the popover's content
    };
    const Case cases[] = {
        {"emoji", [this] { m_page->buttonMethodAciton(m_page->emojiBtn()); }, m_page->popover(),
         "collectionView"},
        {"members", [this] { m_page->choosePeopleBtn(); }, m_page->peoplePopover(), "searchFd"},
        {"permission", [this] { m_page->chooseChatBtn(); }, m_page->chatPopover(), "allMuteBtn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_TRUE(c.popover->isShown());
        EXPECT_EQ(c.popover->appearanceName(), "NSAppearanceNameAqua");
        auto inspected = pf::ui::automation::inspect(c.inside);
        ASSERT_TRUE(inspected.ok()) << inspected.error().message;
        EXPECT_NE(inspected.value().find("  appearance: NSAppearanceNameAqua\n"), std::string::npos)
            << inspected.value();
        c.popover->close();
    }
}

TEST_F(ChatWindow, TheMemberPickerTicksTheChoiceAndTheLanguageKeepsTheChosenName) {
    auto people = m_page->peopleVc();
    (void)people->view();
    auto bob = std::make_shared<HSGroupMemberInfo>();
    bob->name = "Bob";
    bob->hsuserId = "usrBob";
    people->members = {PeoplePopover::everybody(), bob};
    auto table = people->tab();
    table->reloadData();
    auto ticked = [&](int row) {
        auto cell = std::dynamic_pointer_cast<PeoplePopoverCell>(table->view(0, row));
        return cell && !cell->chooseImg()->isHidden();
    };
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));

    ASSERT_TRUE(table->clickRow(1));
    EXPECT_EQ(m_page->chooseId(), "usrBob");
    EXPECT_EQ(m_page->chooseName()->stringValue(), "Bob");
    table->reloadData();
    EXPECT_FALSE(ticked(0));
    EXPECT_TRUE(ticked(1));

    pf::NotificationCenter::defaultCenter().post("changeLanguage");
    EXPECT_EQ(m_page->chooseName()->stringValue(), "Bob");
    EXPECT_EQ(m_page->chooseId(), "usrBob");

    auto renamed = std::make_shared<HSGroupMemberInfo>(*bob);
    renamed->name = "Robert";
    m_page->onGroupMemberNameUpdated(renamed);
    EXPECT_EQ(m_page->chooseName()->stringValue(), "Robert");
    auto someoneElse = std::make_shared<HSGroupMemberInfo>();
    someoneElse->hsuserId = "usrEve";
    someoneElse->name = "Eve";
    m_page->onGroupMemberNameUpdated(someoneElse);
    EXPECT_EQ(m_page->chooseName()->stringValue(), "Robert");

    ASSERT_TRUE(table->clickRow(0));
    EXPECT_EQ(m_page->chooseId(), "");
    m_page->callend();
    EXPECT_EQ(m_page->chooseName()->stringValue(), LanguageTool::localizedString("chat.all", "InfoPlist"));
}

TEST_F(ChatWindow, ThePreviewContentHasItsOutlets) {
    auto content = m_services->makeMsgCountPopover();
    ASSERT_NE(content, nullptr);
    (void)content->view();
    auto preview = std::dynamic_pointer_cast<MessagePreviewContent>(content);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->nameTitle(), nullptr);
    EXPECT_NE(preview->msgTitle(), nullptr);
    EXPECT_NE(preview->nameConstraint(), nullptr);
    EXPECT_NE(preview->msgConstraint(), nullptr);
}

TEST_F(ChatWindow, TheMemberSearchNarrowsByPinyinAndOnlyAnEmptiedSearchReadsTheListAgain) {
    auto people = m_page->peopleVc();
    m_page->choosePeopleBtn();
    ASSERT_TRUE(m_page->peoplePopover()->isShown());
    auto member = [](const char* name, const char* id) {
        auto made = std::make_shared<HSGroupMemberInfo>();
        made->name = name;
        made->hsuserId = id;
        return made;
    };
    people->members = {PeoplePopover::everybody(), member("中文", "usrZw"), member("Zoe", "usrZoe"),
                       member("Bob", "usrBob")};
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& row : people->members) shown.push_back(row->name);
        return shown;
    };
    using Names = std::vector<std::string>;
    ASSERT_TRUE(pf::ui::automation::type("searchFd", "zh").ok());
    EXPECT_EQ(names(), (Names{"中文"}));
    EXPECT_EQ(people->tab()->numberOfRows(), 1);
    // Deleting the "h" does not widen the list again: "z" is looked for among the rows shown.
    // (The popover's panel never becomes key here, so the deletes go to the focused field.)
    ASSERT_TRUE(people->searchFd()->deleteBackward());
    EXPECT_EQ(people->searchFd()->stringValue(), "z");
    EXPECT_EQ(names(), (Names{"中文"}));
    // Emptied, the search reads the members again (on a worker): with no conversation joined
    // the facade delivers none, and the everybody row is left.
    ASSERT_TRUE(people->searchFd()->deleteBackward());
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return names() == Names{PeoplePopover::everybody()->name}; }, qvtest::kPatienceMs));
    EXPECT_EQ(people->tab()->numberOfRows(), 1);
}

// A member list read after a person typed a search replaced the rows the search had narrowed:
// typed "bo", the picker showed everybody, Bob and Zoe. A list that comes during a search is
// narrowed by it; emptied, the search shows every member again.
TEST_F(ChatWindow, AMemberListThatComesDuringATypedSearchIsNarrowedByIt) {
    auto people = m_page->peopleVc();
    people->setMemberReader([](const std::string&, std::vector<std::shared_ptr<HSGroupMemberInfo>>& out) {
        for (const char* name : {"Bob", "Zoe"}) {
            auto member = std::make_shared<HSGroupMemberInfo>();
            member->name = name;
            member->hsuserId = std::string("usr") + name;
            out.push_back(member);
        }
        return 0;
    });
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& row : people->members)
            shown.push_back(row->name);
        return shown;
    };
    using Names = std::vector<std::string>;
    // As the library's event reaches the window.
    auto listComes = [&] {
        pf::dispatchMain([page = m_page] { page->onConversationMemberUpdateSuccessed(); });
    };
    auto settle = [] {
        pf::RunLoop::main().runUntilIdle();
        pf::waitForGlobalIdle();
        pf::RunLoop::main().runUntilIdle();
    };
    const std::string everybody = PeoplePopover::everybody()->name;

    m_page->choosePeopleBtn();
    ASSERT_TRUE(m_page->peoplePopover()->isShown());
    listComes();
    settle();
    ASSERT_EQ(names(), (Names{everybody, "Bob", "Zoe"}));
    ASSERT_TRUE(pf::ui::automation::type("searchFd", "bo").ok());
    ASSERT_EQ(names(), (Names{"Bob"}));

    listComes();
    settle();
    EXPECT_EQ(names(), (Names{"Bob"}));
    EXPECT_EQ(people->tab()->numberOfRows(), 1);

    ASSERT_TRUE(people->searchFd()->deleteBackward());
    ASSERT_TRUE(people->searchFd()->deleteBackward());
    settle();
    EXPECT_EQ(names(), (Names{everybody, "Bob", "Zoe"}));
    EXPECT_EQ(people->tab()->numberOfRows(), 3);
}

// Every member list the service sent made the member picker read every member again, on the
// main thread and after the library's member writer, even while nobody saw the picker: a hostile
// service's 2,010 lists held the main thread for 73 s. The picker now reads only while it is
// shown (a list that came while hidden is read when it shows again), on a worker, and once for
// the lists that came before that read began.
TEST_F(ChatWindow, TheMemberPickerReadsOnlyWhileShownOnAWorkerAndOnceForABurstOfLists) {
    struct Reads {
        std::mutex mutex;
        int count = 0;  // mutex
        int onMain = 0; // mutex
    };
    auto reads = std::make_shared<Reads>();
    auto people = m_page->peopleVc();
    people->setMemberReader([reads, main = std::this_thread::get_id()](
                                const std::string&, std::vector<std::shared_ptr<HSGroupMemberInfo>>& out) {
        std::lock_guard<std::mutex> lock(reads->mutex);
        ++reads->count;
        if (std::this_thread::get_id() == main) ++reads->onMain;
        auto bob = std::make_shared<HSGroupMemberInfo>();
        bob->name = "Bob";
        bob->hsuserId = "usrBob";
        out.push_back(bob);
        return 0;
    });
    auto count = [&] {
        std::lock_guard<std::mutex> lock(reads->mutex);
        return reads->count;
    };
    // As the library's events reach the window: one posted task each.
    constexpr int kLists = 100;
    auto listsCome = [&] {
        for (int i = 0; i < kLists; ++i)
            pf::dispatchMain([page = m_page] { page->onConversationMemberUpdateSuccessed(); });
    };
    auto settle = [] {
        pf::RunLoop::main().runUntilIdle();
        pf::waitForGlobalIdle();
        pf::RunLoop::main().runUntilIdle();
    };

    listsCome();
    settle();
    EXPECT_EQ(count(), 0) << "reads while nobody saw the picker";

    m_page->choosePeopleBtn(); // shown; its refresh fails, since no conversation is joined
    ASSERT_TRUE(m_page->peoplePopover()->isShown());
    listsCome();
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return people->members.size() == 2; }, qvtest::kPatienceMs));
    settle();
    EXPECT_EQ(count(), 1) << "reads for " << kLists << " lists";
    EXPECT_EQ(people->members[1]->name, "Bob");
    EXPECT_TRUE(people->waitView()->isHidden());

    // The window goes away with the picker in it: lists wait for it to come back.
    m_window->orderOut();
    listsCome();
    settle();
    EXPECT_EQ(count(), 1);
    m_window->orderFront();
    settle();
    EXPECT_EQ(count(), 2) << "the lists that came while hidden, read once it shows";
    std::lock_guard<std::mutex> lock(reads->mutex);
    EXPECT_EQ(reads->onMain, 0) << "reads on the main thread";
}

TEST_F(ChatWindow, AMemberListThatCannotBeRefreshedStopsTheSpinnerAndIsLogged) {
    coretest::LogCapture log;
    auto people = m_page->peopleVc();
    people->members = {PeoplePopover::everybody()};
    ASSERT_TRUE(pf::ui::automation::click("choosePeopleBtn").ok()); // not signed in to the chat
    EXPECT_TRUE(m_page->peoplePopover()->isShown());
    EXPECT_TRUE(people->members.empty());
    EXPECT_TRUE(people->waitView()->isHidden());
    const auto lines = log.messages();
    auto logged = [&](const std::string& text) {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos && line.find(text + " fail") == std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("IM refreshConversationMemberList"));
    EXPECT_TRUE(logged("IM refreshConversationMemberList fail"));
}

} // namespace
