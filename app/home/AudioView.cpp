// AudioView: the audio page's controls, device lists, test sound and level meter.
#include "app/home/AudioView.h"

#include <optional>

#include "app/bridge/kpsdk.h"
#include "app/core/AppLog.h"
#include "app/core/Notifications.h"
#include "app/core/SoundScaleView.h"
#include "app/home/AudioLevel.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DeviceDisplayName.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"

namespace {

// Page coordinates are in points with y growing upward: the microphone row at 440 stands above the
// speaker row at 340. toggleList uses the same two row values as the top edge of an open list, so
// moving a row here moves its list with it.
constexpr double kWidth = 580;
constexpr double kHeight = 520;
constexpr double kBoxX = 160;
constexpr double kBoxWidth = 240;
constexpr double kMicRowY = 440;
constexpr double kSpeakerRowY = 340;

// No device gives an empty text, so a value field is cleared rather than left showing the previous
// device.
std::string label(KPDeviceType type, const std::shared_ptr<KPDevice>& device) {
    return device ? deviceDisplayName(type, *device) : std::string();
}

// A framed box showing a device, with the button that opens its list.
struct DeviceBox {
    // Value and button are subviews of the box, so loadView adds only the box to the page and
    // keeps the other two as outlets.
    std::shared_ptr<pf::ui::View> box;
    std::shared_ptr<pf::ui::TextField> value;
    std::shared_ptr<QNSTAnswerButton> open;
};

// Inner frames are relative to the box. The value runs from x 8 to 208 (240 - 40 wide) and the
// button starts at 210, so a long device name stops short of the button.
DeviceBox deviceBox(const char* boxId, const char* valueId, const char* buttonId, double y) {
    DeviceBox made{pf::ui::View::create({kBoxX, y, kBoxWidth, 32}),
                   dialogParts::label(valueId, {8, 6, kBoxWidth - 40, 20}),
                   QNSTAnswerButton::create({kBoxWidth - 30, 4, 24, 24})};
    made.box->setIdentifier(boxId);
    made.open->setIdentifier(buttonId);
    made.open->setImage(pf::ui::Image::named("deviceChoose"));
    made.open->setNormalImage(pf::ui::Image::named("deviceChoose"));
    made.box->addSubview(made.value);
    made.box->addSubview(made.open);
    return made;
}

// A list starts hidden and with no height; toggleList gives it its rows, height and place each
// time it is tapped.
std::shared_ptr<GeneralTableView> deviceList(const char* id) {
    auto list = GeneralTableView::create({kBoxX, 0, kBoxWidth, 0});
    list->setIdentifier(id);
    list->setHidden(true);
    return list;
}

// The list's height constraint, held by the list.
std::shared_ptr<pf::ui::LayoutConstraint> heightConstraint(const std::shared_ptr<GeneralTableView>& list,
                                                           const char* id) {
    // There is no second item, so the constant alone is the height: 0 until toggleList sets it.
    auto height = pf::ui::LayoutConstraint::create(list, pf::ui::LayoutConstraint::Attribute::height, {},
                                                   pf::ui::LayoutConstraint::Attribute::none, 0);
    height->setIdentifier(id);
    list->addConstraint(height);
    return height;
}

void frameBox(pf::ui::View& box) {
    // The layer is requested first, because border and corner radius are set on it.
    box.setWantsLayer(true);
    box.layer()->setBorderWidth(1);
    box.layer()->setBorderColor(pf::ui::Color::fromHex("0xd9d9d9"));
    box.layer()->setCornerRadius(2);
}

} // namespace

// The constructor is protected, so std::make_shared cannot reach it; the object is made with new
// inside the class.
std::shared_ptr<AudioView> AudioView::create() {
    return std::shared_ptr<AudioView>(new AudioView());
}

// These settings shape a recording that nobody keeps: viewDidAppear points the recorder at
// /dev/null, and the meter reads only the average power of channel 0 of the two channels.
pf::Dictionary AudioView::recordSetting() {
    pf::Dictionary settings;
    settings.set(pf::av::AVFormatIDKey, pf::Value(0x616C6163u)); // 'alac'
    settings.set(pf::av::AVSampleRateKey, pf::Value(44100.0));
    settings.set(pf::av::AVEncoderAudioQualityKey, pf::Value(127));
    settings.set(pf::av::AVLinearPCMBitDepthKey, pf::Value(8));
    settings.set(pf::av::AVNumberOfChannelsKey, pf::Value(2));
    return settings;
}

// The outlets are weak pointers and the view tree owns the controls. The locals keep each control
// alive until it is added to root, and setView then hands the whole tree to the controller. A
// control left out of the tree would leave its outlet null once this method returns.
void AudioView::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("audioPage");
    auto micCaption = dialogParts::label("micLb", {32, kMicRowY + 6, 120, 20});
    auto mic = deviceBox("chooseMicView", "micValue", "chooseMicBtn", kMicRowY);
    auto meter = pf::ui::StackView::create({kBoxX, kMicRowY - 40, kBoxWidth, 16});
    meter->setIdentifier("soudScaleView");
    // The 50 bars of 4 points take 200 of the meter's 240 points. testEnvironmentValume finds the
    // bars again as the meter's subviews, in this order, so any other view added to this stack
    // would be counted and coloured as a bar.
    for (int i = 0; i < kBarCount; ++i) meter->addArrangedSubview(SoundScaleView::create({0, 0, 4, 16}));
    auto speakerCaption = dialogParts::label("audioPlayerLb", {32, kSpeakerRowY + 6, 120, 20});
    auto speaker = deviceBox("chooseAudioPlayerView", "audioPlayerValue", "chooseAudioPlayerBtn", kSpeakerRowY);
    auto play = QNSTAnswerButton::create({kBoxX, kSpeakerRowY - 48, 120, 32});
    play->setIdentifier("playAudioBtn");
    auto playCaption = dialogParts::label("playAudioLb", {kBoxX + 132, kSpeakerRowY - 42, 280, 20});
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             micCaption, mic.box, meter, speakerCaption, speaker.box, play, playCaption})
        root->addSubview(view);
    // Last, so an open list lies over the rows below it.
    auto micList = deviceList("micView");
    auto speakerList = deviceList("speakerView");
    root->addSubview(micList);
    root->addSubview(speakerList);
    m_micLb = micCaption;
    m_chooseMicView = mic.box;
    m_micValue = mic.value;
    m_chooseMicBtn = mic.open;
    m_soudScaleView = meter;
    m_audioPlayerLb = speakerCaption;
    m_chooseAudioPlayerView = speaker.box;
    m_audioPlayerValue = speaker.value;
    m_chooseAudioPlayerBtn = speaker.open;
    m_playAudioBtn = play;
    m_playAudioLb = playCaption;
    m_micView = micList;
    m_speakerView = speakerList;
    m_micCinstraint = heightConstraint(micList, "micCinstraint");
    m_speakerConstraint = heightConstraint(speakerList, "speakerConstraint");
    setView(root);
}

void AudioView::viewDidLoad() {
    ViewController::viewDidLoad();
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // The notification reports only later changes, so the first texts are set by a direct call.
    changeLanguage();
    if (auto box = chooseMicView()) frameBox(*box);
    if (auto box = chooseAudioPlayerView()) frameBox(*box);
    auto weak = pf::weakSelf(this);
    if (auto list = micView()) {
        setAroundshadow(*list);
        // The capture is weak because the page owns its view, the view owns the list and the list
        // holds this handler: a strong capture would close the circle and the page would never be
        // released. The handler itself only shows the choice, in the label and in the button's
        // state.
        list->chooseDevice = [weak](const std::shared_ptr<KPDevice>& device) {
            auto self = weak.lock();
            if (!self) return;
            if (auto value = self->micValue()) value->setStringValue(label(KPDeviceType::microphone, device));
            if (auto open = self->chooseMicBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
        };
    }
    if (auto list = speakerView()) {
        setAroundshadow(*list);
        list->chooseDevice = [weak](const std::shared_ptr<KPDevice>& device) {
            auto self = weak.lock();
            if (!self) return;
            if (auto value = self->audioPlayerValue()) value->setStringValue(label(KPDeviceType::speaker, device));
            if (auto open = self->chooseAudioPlayerBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
        };
    }
    bindControls();
    loadTestSound();
}

void AudioView::bindControls() {
    auto weak = pf::weakSelf(this);
    // One method serves both lists: true means the microphone's, false the speaker's.
    pf::rx::onTap(chooseMicBtn(), weak, m_disposeBag, [](AudioView& self) { self.toggleList(true); });
    pf::rx::onTap(chooseAudioPlayerBtn(), weak, m_disposeBag, [](AudioView& self) { self.toggleList(false); });
    pf::rx::onTap(playAudioBtn(), weak, m_disposeBag, &AudioView::playTestSound);
}

void AudioView::loadTestSound() {
    // The button becomes normal before the file is looked for, so it looks the same whether or not
    // a test sound is found.
    if (auto play = playAudioBtn()) play->setButtonState(QNSTAnswerButtonState::normal);
    auto path = pf::Bundle::main()->pathForResource("speaker", "wav");
    if (!path) return; // no test sound: the play button does nothing
    auto player = pf::av::AudioPlayer::createWithContentsOfFile(*path);
    if (!player) {
        AppLog::info("the test sound cannot be played: " + player.error().message);
        return;
    }
    m_musicPlayer = player.value();
    // The page owns the player, so it hands itself over as a weak pointer and the two do not keep
    // each other alive.
    m_musicPlayer->setDelegate(pf::weakSelf(this));
}

void AudioView::playTestSound() {
    // Both reasons to return come before the button is disabled. Without a player no finish
    // callback would arrive to enable it again, and a tap during playback does not restart the
    // sound.
    if (!m_musicPlayer || m_musicPlayer->isPlaying()) return;
    m_musicPlayer->play();
    if (auto play = playAudioBtn()) play->setButtonState(QNSTAnswerButtonState::disabled);
}

// The success flag is ignored: the button must become usable again however the playback ended.
void AudioView::audioPlayerDidFinishPlaying(pf::av::AudioPlayer&, bool) {
    if (auto play = playAudioBtn()) play->setButtonState(QNSTAnswerButtonState::normal);
}

void AudioView::viewDidAppear() {
    ViewController::viewDidAppear();
    // The labels are read from the SDK at each appearance, so a device changed while the page was
    // hidden shows correctly.
    if (auto value = micValue())
        value->setStringValue(label(KPDeviceType::microphone, kpsdk::shared().kp_getDevice(KPDeviceType::microphone)));
    if (auto value = audioPlayerValue())
        value->setStringValue(label(KPDeviceType::speaker, kpsdk::shared().kp_getDevice(KPDeviceType::speaker)));
    // A second appearance without a disappearance between them would otherwise leave the old timer
    // running beside the new one. It also leaves m_recorder null, which the failure branch below
    // relies on.
    stopMeter();
    auto made = pf::av::AudioRecorder::create("/dev/null", recordSetting());
    if (made) {
        m_recorder = made.value();
        m_recorder->prepareToRecord();
        // Metering has to be on before updateMeters can deliver a power.
        m_recorder->setMeteringEnabled(true);
        m_recorder->record();
    } else {
        // The page goes on without a recorder: the timer still runs, each tick gets level 0 and
        // all bars are grey.
        AppLog::info("the level meter has no recorder: " + made.error().message);
    }
    m_environmentValumeTimer = pf::Timer::scheduled(1000, pf::Repeats::yes, [weak = pf::weakSelf(this)](pf::Timer&) {
        if (auto self = weak.lock()) self->testEnvironmentValume();
    });
    // The first scheduled tick is a second away; firing now colours the bars at once.
    m_environmentValumeTimer->fire();
}

void AudioView::viewWillDisappear() {
    ViewController::viewWillDisappear();
    closeLists();
    stopMeter();
}

// Can be called in any state, even before the first appearance: both pointers are checked and then
// reset, so a repeated call does nothing.
void AudioView::stopMeter() {
    if (m_environmentValumeTimer) m_environmentValumeTimer->invalidate();
    m_environmentValumeTimer.reset();
    // The microphone stays closed while nobody watches the meter.
    if (m_recorder) m_recorder->stop();
    m_recorder.reset();
}

void AudioView::mouseDown(const pf::ui::Event& event) {
    ViewController::mouseDown(event);
    closeLists();
}

void AudioView::testEnvironmentValume() {
    // Stays empty without a recorder, which audioLevel turns into 0.
    std::optional<float> power;
    if (m_recorder) {
        // averagePower reports the values of the last updateMeters, so this call must come first
        // in each tick.
        m_recorder->updateMeters();
        power = m_recorder->averagePower(0);
    }
    // For example -20 dB is an amplitude of 0.1; less the floor of 0.00316 and rescaled it is
    // 0.0971, whose root is 0.312. litBarCount then compares 31.2 with the bar indexes and lights
    // bars 0 to 31, that is 32 of 50. From about -12 dB up all 50 are lit.
    const float level = audioLevel(power);
    // The level is copied into the task, while the page is looked up only when the task runs,
    // since it may be gone by then.
    pf::dispatchMain([weak = pf::weakSelf(this), level] {
        auto self = weak.lock();
        if (!self) return;
        auto meter = self->soudScaleView();
        if (!meter) return;
        const auto& bars = meter->subviews();
        const int lit = litBarCount(level, int(bars.size()));
        // Every bar is coloured on each tick, not just the lit ones, so a falling level turns bars
        // back to grey.
        for (int i = 0; i < int(bars.size()); ++i) {
            bars[std::size_t(i)]->setWantsLayer(true);
            bars[std::size_t(i)]->layer()->setBackgroundColor(pf::ui::Color::fromHex(i < lit ? "0x4381ff" : "0xd9d9d9"));
        }
    });
}

void AudioView::toggleList(bool microphone) {
    auto list = microphone ? micView() : speakerView();
    auto other = microphone ? speakerView() : micView();
    if (!list) return;
    // At most one list is open: tapping one button closes the other's list, and tapping the same
    // button again closes its own.
    if (other) other->setHidden(true);
    list->setHidden(!list->isHidden());
    // The reload must come before the height is worked out, because the row count is read from the
    // refreshed listArr.
    list->reloadData(microphone ? GeneralTableViewTypes::microphone : GeneralTableViewTypes::speaker);
    // Rows of 32 points plus 8, hanging from the device's box. No layout engine: the list's
    // frame takes the constraint's height.
    const double height = GeneralTableView::kRowHeight * double(list->listArr().size()) + 8;
    if (auto constraint = microphone ? micCinstraint() : speakerConstraint()) constraint->setConstant(height);
    const double top = microphone ? kMicRowY : kSpeakerRowY;
    // The frame's y is its lower edge, so top - height keeps the upper edge on the box. Three
    // microphones give 3 × 32 + 8 = 104 and y = 440 - 104 = 336; the open list then covers the
    // meter and the speaker row. An empty list is 8 points high.
    list->setFrame({kBoxX, top - height, kBoxWidth, height});
}

void AudioView::closeLists() {
    for (const auto& list : {micView(), speakerView()})
        if (list) list->setHidden(true);
    // The buttons return to normal together with the lists, so neither still looks pressed after a
    // click elsewhere or after the page was left.
    for (const auto& open : {chooseMicBtn(), chooseAudioPlayerBtn()})
        if (open) open->setButtonState(QNSTAnswerButtonState::normal);
}

// Safe to repeat at any time: outlets that are null are skipped. The device names are not
// rewritten here; viewDidAppear and the lists' choices set them.
void AudioView::changeLanguage() {
    if (auto caption = micLb()) caption->setStringValue(homeTexts::text("microphone"));
    if (auto caption = audioPlayerLb()) caption->setStringValue(homeTexts::text("speaker"));
    if (auto play = playAudioBtn()) play->setTitle(homeTexts::text("playSound"));
    if (auto caption = playAudioLb()) caption->setStringValue(homeTexts::text("playSoundLb"));
}
