// The drop-down lists as a person uses them: the rows each kind shows (device lists programmed
// through the SDK stand-in), the mark of the current choice, choosing a row (the SDK first for
// devices), deleting a meeting number, the server lines of the signed-in server, and the rows'
// hover look.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ListsFixture.h"
#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/widgets/GeneralCell.h"
#include "app/widgets/GeneralTableView.h"
#include "app/widgets/LanguageTableView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "tests/app/core/LogCapture.h"

namespace {

using liststest::device;
using pf::ui::Color;
namespace automation = pf::ui::automation;

// expectMarked tells a marked row from the others by these two text colours: blue for the current
// choice, grey for the rest.
const Color kBlue = Color::rgb255(67, 129, 255);
const Color kGrey = Color::rgb255(49, 49, 49);
// The background a row takes while the pointer is over it, until the next redraw.
const Color kCream = Color::rgb255(255, 251, 230);

// Holds one list at a time in m_list. show() puts a new list in place of the last one, so the
// tests that loop over cases start each case without rows or callbacks left from the one before.
// rows() and resize() work on m_list, so show() has to run before either of them.
class DropDownListTest : public liststest::ListsTest {
protected:
    // A list as its host shows it: visible, reloaded for `kind`, 32 points per row plus 8, drawn.
    std::shared_ptr<GeneralTableView> show(GeneralTableViewTypes kind) {
        // Taking the old list out keeps one list in the window. The tests find controls by name,
        // such as "chooseBtn[1]", and a second list would carry the same names.
        if (m_list) m_list->removeFromSuperview();
        m_list = add(GeneralTableView::create({20, 20, 300, 100}));
        // The reload comes before resize(), which takes the height from the number of items now in
        // listArr().
        m_list->reloadData(kind);
        resize();
        return m_list;
    }
    // Two rows give 2 * 32 + 8 = 72 points and no rows give 8. The height has to fit the whole
    // list because rows() sees visible rows only: the 100 points given at creation have room for
    // two full rows, while the speaker case has four and needs 136.
    void resize() {
        m_list->setFrameSize({300, static_cast<double>(m_list->listArr().size()) * 32 + 8});
        drain();
    }
    // The rows on screen, in order.
    std::vector<std::shared_ptr<GeneralCell>> rows() const {
        // A row whose view is missing or of another class stays in the result as a null pointer,
        // so that an index here is still the row's place on screen.
        std::vector<std::shared_ptr<GeneralCell>> found;
        auto table = m_list->tabView();
        for (int row : table->visibleRows())
            found.push_back(std::dynamic_pointer_cast<GeneralCell>(table->view(0, row)));
        return found;
    }
    // A null cell becomes "(no row)", so comparing the texts fails with a readable message and
    // does not crash.
    static std::vector<std::string> texts(const std::vector<std::shared_ptr<GeneralCell>>& cells) {
        std::vector<std::string> out;
        for (const auto& cell : cells)
            out.push_back(cell ? cell->valueLb()->stringValue() : "(no row)");
        return out;
    }
    // Checks both signs of the mark, the image and the text colour, since either could go wrong
    // alone. The row's text is added to the message because callers run this in a loop.
    static void expectMarked(const GeneralCell& cell, bool marked) {
        EXPECT_EQ(cell.selectImg()->isHidden(), !marked) << cell.valueLb()->stringValue();
        EXPECT_EQ(cell.valueLb()->textColor(), marked ? kBlue : kGrey) << cell.valueLb()->stringValue();
    }
    // Points the main bundle at a folder whose Info.plist holds the two cloud keys.
    void useCloudDeployment(const std::string& address, const std::string& port) {
        // Each call gets a folder of its own, deployment1, then deployment2, so a later deployment
        // does not overwrite the Info.plist of an earlier one.
        std::string folder = "deployment" + std::to_string(++m_deployments);
        // Address and port go into the XML as they are, without escaping, so a caller must not
        // pass characters such as & or <.
        m_bundle.write(folder + "/Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                       "<key>CLOUD_LOCATION_SERVER_ADDRESS</key><string>" +
                           address +
                           "</string>\n"
                           "<key>cloudServerPort</key><string>" +
                           port + "</string>\n</dict></plist>\n");
        // The path is set by a static call and not on an object of this test, so it holds for
        // every later read of the main bundle until it is set again.
        pf::Bundle::setMainPath(m_bundle.path() / folder);
    }

    std::shared_ptr<GeneralTableView> m_list;
    // Owned by the fixture, so the Info.plist files stay on disk for as long as the test may read
    // the bundle.
    coretest::TempFolder m_bundle;
    int m_deployments = 0;
};

// Walks through the substitute names and the mark together. The mark has to follow the device id,
// because after the substitution two rows can show the same text.
TEST_F(DropDownListTest, DeviceRowsShowTheirNamesAndMarkTheDeviceInUseById) {
    struct Case {
        const char* what;
        GeneralTableViewTypes type;
        // The list type and the SDK's device kind are separate enums, so a case names both, and
        // they have to agree.
        KPDeviceType kind;
        std::vector<KPDevice> devices;
        std::uint32_t inUse;
        // In the order of devices: the checks below use one index for both.
        std::vector<std::string> texts;
    };
    // A system default name is replaced wherever it stands in the device name: "Desk System
    // Default Microphone" also becomes "System Default". The substitution depends on the list,
    // since the camera list leaves "System Default Microphone" as it is. In the last case both
    // names are equal and only id 6 may be marked.
    const Case cases[] = {
        {"microphones",
         GeneralTableViewTypes::microphone,
         KPDeviceType::microphone,
         {device(1, "System Default Microphone (MacBook Pro Microphone)", 1),
          device(2, "Desk System Default Microphone"), device(3, "USB Microphone", 1)},
         3,
         {"System Default", "System Default", "USB Microphone"}},
        {"speakers",
         GeneralTableViewTypes::speaker,
         KPDeviceType::speaker,
         {device(11, "System Default Speaker", 1), device(12, "MacBook Pro Speakers", 1),
          device(13, "USB Headset"), device(14, "HDMI System Default Speaker")},
         12,
         {"System Default", "Built-in Speaker", "USB Headset", "System Default"}},
        {"cameras",
         GeneralTableViewTypes::camera,
         KPDeviceType::camera,
         {device(21, "System Default Microphone", 1), device(22, "FaceTime HD Camera", 1)},
         22,
         {"System Default Microphone", "FaceTime HD Camera"}},
        {"same names",
         GeneralTableViewTypes::microphone,
         KPDeviceType::microphone,
         {device(5, "USB Microphone"), device(6, "USB Microphone")},
         6,
         {"USB Microphone", "USB Microphone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useDevices({{c.kind, c.devices}});
        // The device in use is set before the list is shown, because the rows are built there and
        // take their mark from it.
        kpsdk::shared().getKPEngine()->setDevice(c.kind, c.inUse);
        show(c.type);
        auto cells = rows();
        // Has to be an ASSERT: the loop below dereferences each cell and indexes c.devices with
        // the same number, so a missing or surplus row must end the test here.
        ASSERT_EQ(texts(cells), c.texts);
        for (std::size_t r = 0; r < cells.size(); ++r) {
            expectMarked(*cells[r], c.devices[r].id == c.inUse);
            // The row carries the device record itself, which is what a choice needs when the text
            // alone is ambiguous.
            EXPECT_EQ(cells[r]->device()->id, c.devices[r].id);
            EXPECT_EQ(cells[r]->type(), c.type);
            // hideBtn is the row's own setting and isHidden the state of the button, so both are
            // checked.
            EXPECT_TRUE(cells[r]->hideBtn());
            EXPECT_TRUE(cells[r]->deleteBtn()->isHidden());
        }
    }
}

// Guards against a substitute name that is translated in one language only.
TEST_F(DropDownListTest, SubstituteDeviceNamesExistInBothLanguages) {
    struct Case {
        const char* language;
        const char* systemDefault;
        const char* builtInSpeaker;
    };
    for (const Case& c :
         {Case{"en", "System Default", "Built-in Speaker"}, Case{"zh-Hans", "系统默认", "内置扬声器"}}) {
        SCOPED_TRACE(c.language);
        // Set before show(), so that the rows are built with the names of this language.
        LanguageTool::setUserlanguage(c.language);
        // The name "Speakers" alone is enough for the built-in speaker's name; the longer "MacBook
        // Pro Speakers" of the test above is not required.
        useDevices(
            {{KPDeviceType::speaker, {device(11, "System Default Speaker"), device(12, "Speakers", 1)}}});
        show(GeneralTableViewTypes::speaker);
        EXPECT_EQ(texts(rows()), (std::vector<std::string>{c.systemDefault, c.builtInSpeaker}));
    }
}

// Without a stored language the Chinese row is marked, so that is the list's fallback.
TEST_F(DropDownListTest, LanguageRowsMarkTheUiLanguage) {
    struct Case {
        // None stands for a setting that was never stored, which the test reaches by removing the
        // key.
        std::optional<std::string> stored;
        const char* marked;
    };
    for (const Case& c : {Case{"en", "English"}, Case{"zh-Hans", "中文"}, Case{std::nullopt, "中文"}}) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // The case without a stored language runs after "zh-Hans" and expects the same mark.
        // Without the removal it would pass on the value left behind and prove nothing about the
        // fallback.
        if (c.stored)
            LanguageTool::setUserlanguage(*c.stored);
        else
            pf::UserDefaults::standard().removeObject("langeuageset");
        show(GeneralTableViewTypes::language);
        auto cells = rows();
        // Each language is written in its own script and the order is fixed, whichever language
        // the interface uses.
        ASSERT_EQ(texts(cells), (std::vector<std::string>{"中文", "English"}));
        for (const auto& cell : cells) {
            expectMarked(*cell, cell->valueLb()->stringValue() == c.marked);
            EXPECT_TRUE(cell->deleteBtn()->isHidden());
        }
    }
}

// Runs both ways of choosing, the table's row click and the row's button, through both kinds of
// list, as each has to reach the same callback.
TEST_F(DropDownListTest, ChoosingARowTellsTheHostAndHidesTheList) {
    // The newest number comes first: after 1001 and then 2002 are saved, row 0 is "2002" and row 1
    // is "1001".
    Parameter::saveHistoryCallNumber("1001");
    Parameter::saveHistoryCallNumber("2002");
    struct Case {
        GeneralTableViewTypes type;
        int row;
        bool byTable; // the table's row click, else the row's choose button
        const char* told;
    };
    for (const Case& c : {Case{GeneralTableViewTypes::language, 1, false, "English"},
                          Case{GeneralTableViewTypes::language, 0, true, "中文"},
                          Case{GeneralTableViewTypes::historyNumber, 1, false, "1001"},
                          Case{GeneralTableViewTypes::historyNumber, 0, true, "2002"}}) {
        SCOPED_TRACE(std::string(c.told) + (c.byTable ? " by the table" : " by the button"));
        auto list = show(c.type);
        std::vector<std::string> told;
        // Both callbacks are set in every case and write a different prefix, so a choice that
        // reaches the wrong one shows up in the comparison.
        list->chooseLanguage = [&](const std::string& text) { told.push_back("language " + text); };
        list->chooseHistoryNumber = [&](const std::string& text) { told.push_back("number " + text); };
        // The rows' buttons share a name, and the index in brackets picks one: row 1 is
        // "chooseBtn[1]".
        auto chosen = c.byTable ? automation::selectRow("tabView", c.row)
                                : automation::click("chooseBtn[" + std::to_string(c.row) + "]");
        ASSERT_TRUE(chosen.ok()) << chosen.error().message;
        drain();
        const std::string prefix = c.type == GeneralTableViewTypes::language ? "language " : "number ";
        // The whole vector is compared, so a host that is told twice fails as well as one that is
        // told nothing.
        EXPECT_EQ(told, std::vector<std::string>{prefix + c.told});
        EXPECT_TRUE(list->isHidden());
    }
}

// The order matters to a host that asks the SDK for the current device from within its callback:
// it must already find the new one.
TEST_F(DropDownListTest, ChosenDeviceIsSetInTheSdkBeforeTheHostHearsAndTheListHides) {
    struct Case {
        GeneralTableViewTypes type;
        KPDeviceType kind;
        int row;
        std::uint32_t id;
        // False leaves chooseDevice unset. The device must still be set and the list must still
        // hide.
        bool callback;
    };
    // Rows and ids belong together through the default device lists: row 1 of the microphones is
    // id 2, row 1 of the cameras id 22, row 1 of the speakers id 12.
    for (const Case& c : {Case{GeneralTableViewTypes::microphone, KPDeviceType::microphone, 1, 2, true},
                          Case{GeneralTableViewTypes::camera, KPDeviceType::camera, 1, 22, true},
                          Case{GeneralTableViewTypes::speaker, KPDeviceType::speaker, 1, 12, false},
                          Case{GeneralTableViewTypes::microphone, KPDeviceType::microphone, 0, 1, false}}) {
        SCOPED_TRACE(c.id);
        useDevices(KPServiceConfig::defaults().devices);
        auto list = show(c.type);
        // The probe records arguments as text, so the device kind is compared as its integer value
        // in decimal.
        const std::vector<std::string> expected{std::to_string(static_cast<int>(c.kind)),
                                                std::to_string(c.id)};
        std::vector<std::uint32_t> told;
        if (c.callback)
            list->chooseDevice = [&](const std::shared_ptr<KPDevice>& chosen) {
                // Checked inside the callback because only here can the order be seen. After the
                // click has finished, the SDK call is recorded and the list hidden whatever came
                // first.
                EXPECT_EQ(callsOf("setDevice:withId:"), std::vector<std::vector<std::string>>{expected})
                    << "the SDK first";
                EXPECT_FALSE(list->isHidden()) << "hidden after the host heard";
                told.push_back(chosen->id);
            };
        ASSERT_TRUE(automation::click("chooseBtn[" + std::to_string(c.row) + "]").ok());
        drain();
        // Repeated outside the callback for the cases without one, and to show that no second call
        // followed.
        EXPECT_EQ(callsOf("setDevice:withId:"), std::vector<std::vector<std::string>>{expected});
        // Reads the device back from the SDK, so the call was not only recorded but took effect.
        EXPECT_EQ(kpsdk::shared().kp_getDevice(c.kind)->id, c.id);
        EXPECT_EQ(told, c.callback ? std::vector<std::uint32_t>{c.id} : std::vector<std::uint32_t>{});
        EXPECT_TRUE(list->isHidden());
    }
}

TEST_F(DropDownListTest, HistoryWithoutNumbersHasNoRows) {
    auto list = show(GeneralTableViewTypes::historyNumber);
    EXPECT_EQ(list->tabView()->numberOfRows(), 0);
    EXPECT_TRUE(list->listArr().empty());
    // 0 * 32 + 8: only the list's inset is left.
    EXPECT_EQ(list->frame().height(), 8);
}

// Follows one deletion through the row's button, the stored history, the list and the event. The
// second pass shows that all but the event happens without a subscriber too.
TEST_F(DropDownListTest, DeletingANumberShortensTheHistoryAndTellsOnlyAListeningHost) {
    for (bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "a host listens" : "nobody listens");
        // Saved anew in each pass, since the end of the pass empties the history again.
        for (const char* number : {"1001", "2002", "3003"})
            Parameter::saveHistoryCallNumber(number);
        std::vector<std::string> events;
        // Lives for one pass only. When it is destroyed the subscription ends, so the second pass
        // really has no listener.
        pf::rx::DisposeBag bag;
        if (listening)
            bag.insert(kpsdk::shared().rx().deleteHistory().subscribe(
                [&](const std::string& text) { events.push_back(text); }));
        auto list = show(GeneralTableViewTypes::historyNumber);
        auto cells = rows();
        ASSERT_EQ(texts(cells), (std::vector<std::string>{"3003", "2002", "1001"}));
        // The delete button shows only under the pointer. Moving on to row 0 hides the button of
        // row 1 and brings up the one of row 0, which the click below needs.
        ASSERT_TRUE(automation::hover(*cells[1]).ok());
        EXPECT_FALSE(cells[1]->deleteBtn()->isHidden()) << "shown under the pointer";
        ASSERT_TRUE(automation::hover(*cells[0]).ok());
        EXPECT_TRUE(cells[1]->deleteBtn()->isHidden()) << "hidden once the pointer left";
        ASSERT_TRUE(automation::click(*cells[0]->deleteBtn()).ok());
        drain();
        // Row 0 was "3003", the newest number, so the two older ones remain in their order.
        EXPECT_EQ(Parameter::getHistoryCallNumberList(), (std::vector<std::string>{"2002", "1001"}));
        EXPECT_EQ(list->listArr().size(), 2u) << "reloaded";
        EXPECT_TRUE(list->isHidden());
        EXPECT_EQ(events, listening ? std::vector<std::string>{""} : std::vector<std::string>{});
        // Two numbers are left and each removal moves the next one to index 0, so removing index 0
        // twice empties the history for the next pass.
        Parameter::removeHistoryCallNumberWithIndex(0);
        Parameter::removeHistoryCallNumberWithIndex(0);
    }
}

// The login type decides where address and port come from: the main bundle's Info.plist for the
// cloud, the saved parameters for a private server.
TEST_F(DropDownListTest, ServerLinesComeFromTheSignedInServer) {
    // Collects over all the cases, which is why the check below searches the messages and does not
    // expect a certain position.
    coretest::LogCapture log;
    struct Case {
        const char* what;
        LoginTypes login;
        const char* address; // private: "privateAddress"; cloud: the deployment's address
        const char* port;
        const char* asked; // the port text the facade passes on
    };
    const Case cases[] = {
        {"cloud without a port", LoginTypes::cloud, "cloud.example", "", "0"},
        {"cloud", LoginTypes::cloud, "cloud.example", "7443", "7443"},
        {"private", LoginTypes::privateServer, "10.1.1.1", "8443", "8443"},
        {"private without a port", LoginTypes::privateServer, "10.1.1.2", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enumClass::setLoginType(c.login);
        if (c.login == LoginTypes::cloud) {
            useCloudDeployment(c.address, c.port);
        } else {
            Parameter::saveParameterWithString(c.address, Parameter::privateAddress);
            Parameter::saveParameterWithString(c.port, Parameter::port);
        }
        // Leaves only the calls of this case, so that exactly one request can be expected below.
        probe().clearCalls();
        auto list = show(GeneralTableViewTypes::serverLine);
        // The ASSERT also guards the [0][0] on the next line, the first argument of the first
        // call.
        ASSERT_EQ(callsOf("getServerList:port:type:").size(), 1u);
        EXPECT_EQ(callsOf("getServerList:port:type:")[0][0], c.address);
        auto messages = log.messages();
        // The function name follows the port without a space, so the prefix fixes where the port
        // ends: "port:7443" followed by a further digit would not match.
        const std::string begin =
            std::string("begin server:") + c.address + " port:" + c.asked + "kp_getServerList";
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.starts_with(begin);
        })) << begin;
        EXPECT_EQ(texts(rows()), std::vector<std::string>{c.address});
    }
}

TEST_F(DropDownListTest, PrivateServerWithoutAnAddressKeepsTheRowsOnScreen) {
    auto list = show(GeneralTableViewTypes::language);
    // Counts the row views made so far. An unchanged count later proves that the table did not
    // reload, which equal texts alone would not.
    const int made = list->tabView()->viewsMade();
    enumClass::setLoginType(LoginTypes::privateServer);
    Parameter::saveParameterWithString("", Parameter::privateAddress);
    // Called on the list directly, as show() would put a new list in its place and there would be
    // no earlier rows to keep.
    list->reloadData(GeneralTableViewTypes::serverLine);
    EXPECT_TRUE(callsOf("getServerList:port:type:").empty());
    EXPECT_EQ(list->listArr().size(), 2u);
    EXPECT_EQ(list->tabView()->viewsMade(), made) << "not reloaded";
    EXPECT_EQ(texts(rows()), (std::vector<std::string>{"中文", "English"}));
}

TEST_F(DropDownListTest, ServerLineChoiceTellsTheHostTheRecord) {
    // The third line has another port than the first two, so the record handed to the host can be
    // told by its port as well as its address.
    probe().configure([](KPServiceConfig& config) {
        config.serverList = {KPServerInfo{"line-a.example", 443}, KPServerInfo{"line-b.example", 443},
                             KPServerInfo{"line-c.example", 8443}};
    });
    useCloudDeployment("cloud.example", "443");
    auto list = show(GeneralTableViewTypes::serverLine);
    // The list already holds its records, so the choice below works without the configured lines.
    // Clearing them ahead of the first ASSERT means a failure cannot skip it.
    probe().configure([](KPServiceConfig& config) { config.serverList.clear(); });
    ASSERT_EQ(texts(rows()),
              (std::vector<std::string>{"line-a.example", "line-b.example", "line-c.example"}));
    std::vector<std::string> told;
    list->chooseServerInfo = [&](const std::shared_ptr<KPServerInfo>& line) {
        // The address is optional in the record; an absent one would show up as text that starts
        // with the colon.
        told.push_back(line->address.value_or("") + ":" + std::to_string(line->port));
    };
    ASSERT_TRUE(automation::click("chooseBtn[2]").ok());
    drain();
    EXPECT_EQ(told, std::vector<std::string>{"line-c.example:8443"});
    EXPECT_TRUE(list->isHidden());
}

TEST_F(DropDownListTest, UnhandledListTypeShowsNoRowsAndIsLogged) {
    coretest::LogCapture log;
    // Two values that reloadData has no rows for, one of them negative, cast into the enum below.
    for (int raw : {6, -1}) {
        SCOPED_TRACE(raw);
        // Starts from a list with two rows, so that the empty table below is the work of the
        // second reload.
        auto list = show(GeneralTableViewTypes::language);
        list->reloadData(static_cast<GeneralTableViewTypes>(raw));
        drain();
        EXPECT_EQ(list->tabView()->numberOfRows(), 0);
        EXPECT_TRUE(rows().empty());
        auto messages = log.messages();
        ASSERT_FALSE(messages.empty());
        // The newest message is the one compared, because the log still holds that of the earlier
        // pass.
        EXPECT_EQ(messages.back(), "GeneralTableView.reloadData: list type " + std::to_string(raw) +
                                       " is not handled; the list stays empty");
    }
}

TEST_F(DropDownListTest, RowsKeepOneTrackingAreaAndTurnCreamUnderThePointer) {
    Parameter::saveHistoryCallNumber("1001");
    auto list = show(GeneralTableViewTypes::historyNumber);
    // Several rounds, since a row that adds a tracking area without removing its old one shows it
    // only after repeated updates.
    for (int pass = 0; pass < 3; ++pass) {
        list->reloadData(GeneralTableViewTypes::historyNumber);
        list->setNeedsDisplay(); // every draw rebuilds the rows
        drain();
    }
    auto cell = rows().at(0);
    // One more update on the same cell has to replace its area, not add a second.
    cell->updateTrackingAreas();
    ASSERT_EQ(cell->trackingAreas().size(), 1u);
    EXPECT_EQ(cell->trackingAreas()[0]->rect(), cell->bounds());
    EXPECT_EQ(cell->trackingAreas()[0]->options(), 0x81u);
    // The row has to remember the very area that is installed, or it could not take that one away
    // at its next update.
    EXPECT_EQ(cell->area(), cell->trackingAreas()[0]);

    ASSERT_TRUE(automation::hover(*cell).ok());
    EXPECT_EQ(cell->layer()->backgroundColor(), kCream);
    // The pointer is still over the row here: the redraw resets the colour without waiting for it
    // to leave.
    cell->setNeedsDisplay();
    drain();
    EXPECT_EQ(cell->layer()->backgroundColor(), Color::whiteColor()) << "a redraw whitens it";
    ASSERT_TRUE(automation::hover(*m_window->contentView()).ok());
    EXPECT_EQ(cell->layer()->backgroundColor(), Color::whiteColor());
    EXPECT_TRUE(cell->deleteBtn()->isHidden());
}

// The cream background belongs to every kind tried here, while the delete button does not appear
// even under the pointer.
TEST_F(DropDownListTest, RowsOfOtherListsNeverShowTheDeleteButton) {
    for (auto type : {GeneralTableViewTypes::language, GeneralTableViewTypes::microphone}) {
        SCOPED_TRACE(static_cast<int>(type));
        show(type);
        auto cell = rows().at(0);
        ASSERT_TRUE(automation::hover(*cell).ok());
        EXPECT_EQ(cell->layer()->backgroundColor(), kCream);
        EXPECT_TRUE(cell->deleteBtn()->isHidden());
    }
}

// A view that counts the presses that reach it.
class PressCounter : public pf::ui::View {
public:
    // The constructor is private, so std::make_shared cannot reach it and the object is made with
    // new.
    static std::shared_ptr<PressCounter> create(pf::ui::Rect frame) {
        return std::shared_ptr<PressCounter>(new PressCounter(frame));
    }
    // Press and release go into one counter, so a full click that reaches the view adds 2.
    void mouseDown(const pf::ui::Event&) override { ++presses; }
    void mouseUp(const pf::ui::Event&) override { ++presses; }
    int presses = 0;

private:
    explicit PressCounter(pf::ui::Rect frame) : View(frame) {}
};

TEST_F(DropDownListTest, ClicksOnTheListsOwnAreaGoNoFurther) {
    // The host lies under the whole list and is its parent view, so a press that the list does not
    // take would be counted here.
    auto host = add(PressCounter::create({0, 0, 400, 300}));
    // Exactly two rows and the inset, 2 * 32 + 8 = 72. The list covers 20 to 92 vertically, so the
    // first click, at 22, lands 2 points inside it.
    auto list = GeneralTableView::create({20, 20, 300, 72});
    host->addSubview(list);
    list->reloadData(GeneralTableViewTypes::language);
    drain();
    // The top inset, above the first row: the list's own panel.
    ASSERT_TRUE(automation::clickAt({m_window->frame().minX() + 170, m_window->frame().minY() + 22}).ok());
    EXPECT_EQ(host->presses, 0);
    // At 370 across, this point is right of the list, which ends at 320, but still within the
    // host's 400. It shows that the counter works, so the 0 above means something.
    ASSERT_TRUE(automation::clickAt({m_window->frame().minX() + 370, m_window->frame().minY() + 250}).ok());
    EXPECT_EQ(host->presses, 2) << "beside the list the host hears the press and the release";
}

// This list has its own class but builds its rows from the same GeneralCell, without marking the
// current language.
TEST_F(DropDownListTest, LanguageListChoosesAndHides) {
    auto list = add(LanguageTableView::create({20, 20, 200, 56}));
    drain();
    auto table = list->tabView();
    // Lower rows than the 32 points of the general list: the 56 points given above are 2 * 24 + 8.
    EXPECT_EQ(table->rowHeight(), 24);
    ASSERT_EQ(table->numberOfRows(), 2);
    std::vector<std::string> shown;
    for (int row : {0, 1}) {
        auto cell = std::dynamic_pointer_cast<GeneralCell>(table->view(0, row));
        ASSERT_NE(cell, nullptr);
        shown.push_back(cell->valueLb()->stringValue());
        EXPECT_TRUE(cell->selectImg()->isHidden());
        EXPECT_TRUE(cell->hideBtn());
        // The rows carry the history type although they show languages, so it is hideBtn that
        // tells them from rows with a delete button.
        EXPECT_EQ(cell->type(), GeneralTableViewTypes::historyNumber);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"中文", "English"}));
    std::vector<std::string> told;
    list->chooseLanguage = [&](const std::string& text) { told.push_back(text); };
    ASSERT_TRUE(automation::click("chooseBtn[1]").ok());
    drain();
    EXPECT_EQ(told, std::vector<std::string>{"English"});
    EXPECT_TRUE(list->isHidden());
    // The first choice hid the list. It is shown again so that the hiding after the second choice
    // can be seen.
    list->setHidden(false);
    list->chooseLanguage = nullptr;
    ASSERT_TRUE(automation::selectRow("tabView", 0).ok());
    drain();
    EXPECT_TRUE(list->isHidden()) << "hides without a callback too";
}

} // namespace
