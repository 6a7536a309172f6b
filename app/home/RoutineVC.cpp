// RoutineVC: the general page's controls, switches, language list and name-size slider.
#include "app/home/RoutineVC.h"

#include <array>
#include <functional>

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/NameFontSizeSliderCell.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"

namespace {

// Page size and language row, in points. The row's y anchors the page: the open list hangs from
// it, and the check boxes, the tip and the slider are placed downwards from it.
constexpr double kWidth = 580;
constexpr double kHeight = 520;
constexpr double kLanguageRowY = 452;
constexpr double kLanguageBoxX = 160;
constexpr double kLanguageBoxWidth = 200;

// A check box of the page.
std::shared_ptr<pf::ui::Button> checkBox(const char* id, double y) {
    auto box = pf::ui::Button::create({32, y, 420, 24});
    box->setIdentifier(id);
    box->setButtonType(pf::ui::ButtonType::switchButton);
    return box;
}

// A switch: its settings key, whether on means the setting is false (the device is off when
// joining), and the facade's switch that follows the stored value (none: the file only).
struct Switch {
    // The accessor is stored rather than a button, so one table serves any page object and the
    // outlet is locked anew at each use. It gives null when the button is gone, which its users
    // check.
    std::shared_ptr<pf::ui::Button> (RoutineVC::*button)() const;
    const char* key;
    bool onMeansOff;
    // May be empty; then a tap only stores the setting. It takes the setting's value, not the
    // box's state.
    std::function<void(bool)> apply;
};

// The one list behind both directions: bindSwitches goes from box to setting, setButtonState from
// setting to box. A switch added here gets both, but still needs its button in loadView and its
// title.
const std::array<Switch, 6>& switches() {
    // Static, so the entries keep their addresses until the program ends; the tap handlers of
    // bindSwitches hold references to them.
    static const std::array<Switch, 6> all{{
        {&RoutineVC::cameraBtn, Parameter::enableCamera, true,
         [](bool on) { kpsdk::shared().kp_enableCamera(on); }},
        {&RoutineVC::micBtn, Parameter::enableMicphone, true,
         [](bool on) { kpsdk::shared().kp_enableMic(on); }},
        {&RoutineVC::autoLoginBtn, Parameter::enableAutoLogin, false, nullptr},
        {&RoutineVC::autoAnswerBtn, Parameter::enableAutoAnswer, false, nullptr},
        {&RoutineVC::enableHDBtn, Parameter::enableHD, false,
         [](bool on) { kpsdk::shared().kp_enableHD(on); }},
        {&RoutineVC::closeTipBtn, Parameter::enableCloseTip, false, nullptr},
    }};
    return all;
}

} // namespace

std::shared_ptr<RoutineVC> RoutineVC::create() {
    return std::shared_ptr<RoutineVC>(new RoutineVC());
}

void RoutineVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("routineView");
    auto languageCaption = dialogParts::label("languageLb", {32, kLanguageRowY + 6, 120, 20});
    auto box = pf::ui::View::create({kLanguageBoxX, kLanguageRowY, kLanguageBoxWidth, 32});
    box->setIdentifier("languageView");
    auto value = dialogParts::label("languageValue", {8, 6, 150, 20});
    auto open = QNSTAnswerButton::create({kLanguageBoxWidth - 30, 4, 24, 24});
    open->setIdentifier("changeLanguageBtn");
    open->setImage(pf::ui::Image::named("deviceChoose"));
    open->setNormalImage(pf::ui::Image::named("deviceChoose"));
    box->addSubview(value);
    box->addSubview(open);
    root->addSubview(languageCaption);
    root->addSubview(box);
    m_languageLb = languageCaption;
    m_languageView = box;
    m_languageValue = value;
    m_changeLanguageBtn = open;

    // The first check box lies at 452 - 52 = 400 and each next one 32 lower: 368, 336, 304, 272
    // and 240 for the last. The loop leaves y at 208.
    double y = kLanguageRowY - 52;
    for (auto [id, outlet] :
         {std::pair{"cameraBtn", &m_cameraBtn}, std::pair{"micBtn", &m_micBtn},
          std::pair{"autoLoginBtn", &m_autoLoginBtn}, std::pair{"autoAnswerBtn", &m_autoAnswerBtn},
          std::pair{"enableHDBtn", &m_enableHDBtn}, std::pair{"closeTipBtn", &m_closeTipBtn}}) {
        auto button = checkBox(id, y);
        // The root takes the button before this pass ends; the outlet is weak and would not keep
        // it alive.
        root->addSubview(button);
        *outlet = button;
        y -= 32;
    }
    // The layout's own title, in the language the page was made in.
    if (auto hd = enableHDBtn()) hd->setTitle(homeTexts::text("enableHD"));
    // With y at 208 the tip lies at 216, just under the last check box at 240, the caption at 176
    // and the slider at 144. A further check box moves all three down by 32.
    auto tip = dialogParts::label("closeTipLb", {52, y + 8, 480, 20});
    auto sizeCaption = dialogParts::label("nameSizeLb", {32, y - 32, 240, 20});
    // Three tick marks over 0 to 1 allow the values 0, 0.5 and 1; the slider starts on the middle
    // one.
    auto slider = pf::ui::Slider::create({32, y - 64, 240, 24}, 0, 1, 0.5);
    slider->setIdentifier("nameSizeSlider");
    slider->setNumberOfTickMarks(3);
    slider->setAllowsTickMarkValuesOnly(true);
    root->addSubview(tip);
    root->addSubview(sizeCaption);
    root->addSubview(slider);
    m_closeTipLb = tip;
    m_nameSizeLb = sizeCaption;
    m_nameSizeSlider = slider;

    // Last, so the open list lies over the switches.
    auto list = GeneralTableView::create({kLanguageBoxX, kLanguageRowY, kLanguageBoxWidth, 0});
    list->setIdentifier("chooseLanguageView");
    list->setHidden(true);
    root->addSubview(list);
    m_chooseLanguageView = list;
    setView(root);
}

// Needs the views of loadView. The switches' states are not set here but in viewWillAppear, so
// they are fresh at each showing.
void RoutineVC::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto box = languageView()) {
        box->setWantsLayer(true);
        box->layer()->setBorderWidth(1);
        box->layer()->setBorderColor(pf::ui::Color::fromHex("0xd9d9d9"));
        box->layer()->setCornerRadius(2);
    }
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // Gives the first texts; the observer above only hears later changes.
    changeLanguage();
    auto weak = pf::weakSelf(this);
    pf::rx::onTap(changeLanguageBtn(), weak, m_disposeBag, &RoutineVC::toggleLanguageList);
    bindSwitches();
    if (auto list = chooseLanguageView()) {
        setAroundshadow(*list);
        // The language is chosen even when the page is already gone; only the button's reset needs
        // the page. The texts follow through the observer, not from here.
        list->chooseLanguage = [weak](const std::string& title) {
            LanguageTool::chooseLanguage(title); // stores the code and posts "changeLanguage"
            auto self = weak.lock();
            if (!self) return;
            if (auto open = self->changeLanguageBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
        };
    }
    // An empty size is stored as the middle step; the slider keeps its own value then.
    const std::string size = Parameter::getParameterWithString(Parameter::nameFontSize);
    auto slider = nameSizeSlider();
    if (!size.empty()) {
        if (slider) slider->setStringValue(size);
    } else {
        // Matches the value the slider was created with, so the display and the settings agree
        // from the first showing.
        Parameter::saveParameterWithString("0.5", Parameter::nameFontSize);
    }
    if (slider) {
        // The recogniser holds the page weakly: the slider belongs to the page's view, and a
        // strong pointer would form a cycle.
        auto pan = pf::ui::GestureRecognizer::create(pf::ui::GestureRecognizer::Kind::pan);
        pan->onAction = [weak](pf::ui::GestureRecognizer& gesture) {
            if (auto self = weak.lock()) self->tapSlider(gesture);
        };
        slider->addGestureRecognizer(pan);
    }
}

// Gives each entry of the table the same tap handler. The handler keeps a reference to the entry,
// which is valid because the table is static.
void RoutineVC::bindSwitches() {
    auto weak = pf::weakSelf(this);
    for (const Switch& each : switches()) {
        pf::rx::onTap((this->*each.button)(), weak, m_disposeBag, [&each](RoutineVC& self) {
            auto clicked = (self.*each.button)();
            if (!clicked) return;
            // The button has already changed its state when the tap arrives.
            const bool on = clicked->state() == 1;
            // For camera and microphone the box says the opposite of the setting: ticking the
            // camera box gives on = true, stores enableCamera as false and then calls
            // kp_enableCamera(false). For automatic login a tick stores true.
            Parameter::saveParameterWithBool(each.onMeansOff ? !on : on, each.key);
            // Reading the setting back gives the engine the stored meaning, with the inversion
            // already done.
            if (each.apply) each.apply(Parameter::getParameterWithBool(each.key));
        });
    }
}

void RoutineVC::viewWillAppear() {
    ViewController::viewWillAppear();
    // Done before the page shows, so a setting changed elsewhere is displayed at once.
    setButtonState();
}

void RoutineVC::viewWillDisappear() {
    ViewController::viewWillDisappear();
    // A list left open would otherwise still be open when the page returns.
    closeLanguageList();
}

void RoutineVC::mouseDown(const pf::ui::Event& event) {
    ViewController::mouseDown(event);
    closeLanguageList();
}

// The reverse of the tap handler: a stored false ticks the camera and microphone boxes and clears
// the others. It only sets the boxes; nothing is stored and the engine is not called.
void RoutineVC::setButtonState() {
    for (const Switch& each : switches())
        if (auto button = (this->*each.button)()) {
            const bool value = Parameter::getParameterWithBool(each.key);
            button->setState((each.onMeansOff ? !value : value) ? 1 : 0);
        }
}

// Runs at load and at each language change. Only the exact code "en" shows as English; any other
// code, or none, shows as Chinese.
void RoutineVC::changeLanguage() {
    if (auto caption = languageLb()) caption->setStringValue(homeTexts::text("language"));
    if (auto value = languageValue())
        value->setStringValue(homeTexts::text(
            LanguageTool::userLanguage() == std::optional<std::string>("en") ? "english" : "chinese"));
    // The HD box is not among these pairs and keeps the title that loadView gave it.
    for (auto [button, key] :
         {std::pair{cameraBtn(), "camera"}, std::pair{micBtn(), "micphone"},
          std::pair{autoLoginBtn(), "autologin"}, std::pair{autoAnswerBtn(), "autoanswer"},
          std::pair{closeTipBtn(), "closetip"}})
        if (button) button->setTitle(homeTexts::text(key));
    if (auto tip = closeTipLb()) tip->setStringValue(homeTexts::text("closetipPrompt"));
    if (auto caption = nameSizeLb()) caption->setStringValue(homeTexts::text("changesize"));
}

void RoutineVC::toggleLanguageList() {
    auto list = chooseLanguageView();
    if (!list) return;
    list->setHidden(!list->isHidden());
    // Loaded before the height is worked out, since the rows are counted from listArr().
    list->reloadData(GeneralTableViewTypes::language);
    // Rows of 32 points plus 8, hanging from the language box.
    const double height = GeneralTableView::kRowHeight * static_cast<double>(list->listArr().size()) + 8;
    // The top edge stays at the box while the list grows downwards: two languages give 2 * 32 + 8
    // = 72, so the frame starts at 452 - 72 = 380 and ends at 452.
    list->setFrame({kLanguageBoxX, kLanguageRowY - height, kLanguageBoxWidth, height});
}

// Shared by a click on the page and its disappearance; list and button are reset together, and a
// list already hidden stays so.
void RoutineVC::closeLanguageList() {
    if (auto list = chooseLanguageView()) list->setHidden(true);
    if (auto open = changeLanguageBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
}

// Turns the gesture's place into a share of the slider's width: x = 60 on a width of 240 passes
// 0.25 to nameFontSizeStep, which gives the value to set. A width of 0 passes 0 instead of
// dividing by it.
void RoutineVC::tapSlider(pf::ui::GestureRecognizer& gesture) {
    auto slider = nameSizeSlider();
    if (!slider) return;
    const double width = slider->frame().width();
    // The band rule of the name-size slider: left of the slider counts as its start.
    slider->setStringValue(nameFontSizeStep(width > 0 ? gesture.location().x / width : 0));
    // The slider's own string is stored, so the setting holds what the slider took on. The
    // gesture's state is not looked at: every action saves, not only the last one of a drag.
    Parameter::saveParameterWithString(slider->stringValue(), Parameter::nameFontSize);
}
