// VideoHomeViewController: the scene "VideoHomeViewController" of the storyboard "Video", built
// in code. Every outlet is a view of that name; the video area fills the view with the audio
// background, the watermark and the hold banner over it, the tool bars at the top and bottom,
// and the pickers, menu, toast, paging, card and rename panel hidden where they open.
#include "app/video/VideoHomeViewController.h"

#include <string_view>

namespace {

using pf::ui::Rect;

constexpr double kWidth = 1280;
constexpr double kHeight = 720;
constexpr double kBarHeight = 64;
constexpr double kTopHeight = 40;
constexpr double kButton = 48;

// A view of `make`'s kind named `name`, added to `parent`, its outlet set through `set`.
template <class V, class Set>
std::shared_ptr<V> place(pf::ui::View& parent, std::shared_ptr<V> view, const char* name, Set set) {
    view->setIdentifier(name);
    parent.addSubview(view);
    set(view);
    return view;
}

std::shared_ptr<pf::ui::TextField> label(Rect frame) {
    auto field = pf::ui::TextField::label("", frame);
    field->setTextColor(pf::ui::Color::whiteColor());
    return field;
}

std::shared_ptr<pf::ui::LayoutConstraint> constraint(pf::ui::View& holder, const char* name,
                                                     double constant) {
    auto made = pf::ui::LayoutConstraint::create(constant, name);
    holder.addConstraint(made);
    return made;
}

} // namespace

// The "more" panel over the "more" button: the secondary commands, one a row from the top. Each
// shows or hides by the settings and the call's state as before; the panel opens with "more".
void VideoHomeViewController::addMenu(pf::ui::View& root, double moreX) {
    using VC = VideoHomeViewController;
    auto bind = [this](auto member) { return [this, member](auto view) { (this->*member)(view); }; };
    constexpr double kRow = 36;
    constexpr int kRows = 5;
    constexpr double kMenuWidth = 160;
    constexpr double kMenuHeight = kRows * kRow + 8;
    auto menu = place(root, pf::ui::View::create({moreX - 40, kBarHeight, kMenuWidth, kMenuHeight}),
                      "menuViewBg", bind(&VC::setMenuViewBg));
    menu->setHidden(true);
    int row = 0;
    auto nextRow = [&] {
        ++row;
        return Rect{8, kMenuHeight - 4 - kRow * row, kMenuWidth - 16, kRow - 4};
    };
    place(*menu, QNSTAnswerButton::create(nextRow()), "switchAudioBtn", bind(&VC::setSwitchAudioBtn));
    place(*menu, QNSTAnswerButton::create(nextRow()), "changeNameBtn", bind(&VC::setChangeNameBtn));
    // The small-video reopener shows only once the small video was minimised; the vote once the
    // meeting invites to one; the grouping page to a host the settings permit it.
    place(*menu, pf::ui::Button::create(nextRow()), "showLocalBtn", bind(&VC::setShowLocalBtn))->setHidden(true);
    place(*menu, QNSTAnswerButton::create(nextRow()), "voteBtn", bind(&VC::setVoteBtn))->setHidden(true);
    place(*menu, pf::ui::Button::create(nextRow()), "groupBtn", bind(&VC::setGroupBtn))->setHidden(true);
}

void VideoHomeViewController::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("videoHomeView");
    root->setAutoresizesSubviews(true);
    using VC = VideoHomeViewController;
    auto bind = [this](auto member) { return [this, member](auto view) { (this->*member)(view); }; };

    // The video area and what lies over it.
    auto video = place(*root, pf::ui::View::create(root->bounds()), "videoBg", bind(&VC::setVideoBg));
    video->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
    auto audio = place(*root, pf::ui::View::create(root->bounds()), "audioViewBg", bind(&VC::setAudioViewBg));
    audio->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
    audio->setHidden(true);
    place(*audio, pf::ui::Button::create({kWidth / 2 - 60, kHeight / 2 - 20, 120, 40}), "exitAudioBtn",
          bind(&VC::setExitAudioBtn));
    place(*audio, label({kWidth / 2 - 150, kHeight / 2 + 30, 300, 24}), "exitAudioTitle",
          bind(&VC::setExitAudioTitle));
    // The watermark shows only when the meeting enables it; until then it covers nothing.
    place(*root, label({kWidth / 2 - 200, kHeight / 2 - 20, 400, 40}), "waterMarkLb",
          bind(&VC::setWaterMarkLb))
        ->setHidden(true);
    place(*root, pf::ui::View::create(root->bounds()), "holdBg", bind(&VC::setHoldBg))->setHidden(true);
    place(*root, HoldView::create({0, kHeight / 2 - 24, kWidth, 48}), "holdView", bind(&VC::setHoldView));

    // The top bar: time, number, lock, signal, card, full screen, recording, live, speaker.
    auto top = place(*root, pf::ui::View::create({0, kHeight - kTopHeight, kWidth, kTopHeight}), "topViewBg",
                     bind(&VC::setTopViewBg));
    top->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeMinYMargin);
    top->setAutoHidingBar(true); // hidden 10 s after the pointer last moved; a move brings it back
    place(*top, label({16, 8, 90, 24}), "timerLb", bind(&VC::setTimerLb));
    place(*top, label({110, 8, 200, 24}), "numberTitle", bind(&VC::setNumberTitle));
    place(*top, pf::ui::ImageView::create({314, 12, 16, 16}), "encryptedImg", bind(&VC::setEncryptedImg));
    place(*top, QNSTAnswerButton::create({340, 6, 28, 28}), "signalBtn", bind(&VC::setSignalBtn));
    place(*top, QNSTAnswerButton::create({372, 6, 28, 28}), "confInfoBtn", bind(&VC::setConfInfoBtn));
    place(*top, QNSTAnswerButton::create({kWidth - 44, 6, 28, 28}), "fullScreenBtn",
          bind(&VC::setFullScreenBtn));
    auto record =
        place(*top, pf::ui::View::create({420, 8, 120, 24}), "recordView", bind(&VC::setRecordView));
    place(*record, pf::ui::ImageView::create({0, 4, 16, 16}), "recordImg", bind(&VC::setRecordImg));
    place(*record, label({20, 0, 100, 24}), "recordLb", bind(&VC::setRecordLb));
    auto live = place(*top, pf::ui::View::create({544, 8, 100, 24}), "liveView", bind(&VC::setLiveView));
    place(*live, label({0, 0, 100, 24}), "liveLb", bind(&VC::setLiveLb));
    auto speaker =
        place(*top, pf::ui::View::create({648, 8, 300, 24}), "speakerView", bind(&VC::setSpeakerView));
    place(*speaker, label({0, 0, 300, 24}), "speakerNameLb", bind(&VC::setSpeakerNameLb));

    // The bottom bar: the meeting's commands, left to right.
    auto bottom = place(*root, pf::ui::View::create({0, 0, kWidth, kBarHeight}), "buttomViewBg",
                        bind(&VC::setButtomViewBg));
    bottom->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeMaxYMargin);
    bottom->setAutoHidingBar(true);
    struct Command {
        const char* name;
        void (VC::*set)(std::weak_ptr<QNSTAnswerButton>);
    };
    const Command commands[] = {
        {"muteBtn", &VC::setMuteBtn},
        {"micDevicesBtn", &VC::setMicDevicesBtn},
        {"cameraBtn", &VC::setCameraBtn},
        {"cameraDevicesBtn", &VC::setCameraDevicesBtn},
        {"meetingBtn", &VC::setMeetingBtn},
        {"inviteBtn", &VC::setInviteBtn},
        {"shareBtn", &VC::setShareBtn},
        {"videoLayoutBtn", &VC::setVideoLayoutBtn},
        {"chatBtn", &VC::setChatBtn},
        {"moreBtn", &VC::setMoreBtn},
        {"callendBtn", &VC::setCallendBtn},
    };
    double x = 16;
    double moreX = x;
    for (const Command& command : commands) {
        if (std::string_view(command.name) == "moreBtn") moreX = x;
        place(*bottom, QNSTAnswerButton::create({x, 8, kButton + 24, kButton}), command.name,
              bind(command.set));
        x += kButton + 32;
    }
    place(*bottom, pf::ui::Button::create({x, 8, kButton, kButton}), "handBtn", bind(&VC::setHandBtn));
    place(*bottom, pf::ui::Button::create({16, 8, kButton, kButton}), "cancelVideo",
          bind(&VC::setCancelVideo));
    // The unread badge shows only once the meeting's chat is joined and something is unread.
    place(*bottom, pf::ui::Button::create({8 * (kButton + 32) + 56, 40, 16, 16}), "msgCount",
          bind(&VC::setMsgCount))
        ->setHidden(true);

    // Over the video: the paging, the toast, the pickers, the "more" panel, the conference card
    // and the rename panel.
    auto paging = place(*root, pf::ui::View::create({kWidth / 2 - 40, kBarHeight + 8, 80, 24}),
                        "pageNumberView", bind(&VC::setPageNumberView));
    place(*paging, label({0, 0, 80, 24}), "pageNumberValue", bind(&VC::setPageNumberValue));
    place(*root, pf::ui::Button::create({8, kHeight / 2 - 20, 32, 40}), "leftPageBtn",
          bind(&VC::setLeftPageBtn));
    place(*root, pf::ui::Button::create({kWidth - 40, kHeight / 2 - 20, 32, 40}), "rightPageBtn",
          bind(&VC::setRightPageBtn));
    auto hud = place(*root, pf::ui::View::create({kWidth / 2 - 150, kHeight / 2 - 22, 300, 44}), "hud",
                     bind(&VC::setHud));
    hud->setHidden(true);
    place(*hud, label({10, 10, 280, 24}), "hudTitle", bind(&VC::setHudTitle));
    // The meeting chat's service out of reach or untrusted: one line under the top bar, kept
    // while it holds, above the video and out of the tool bars, which hide.
    place(*root, label({kWidth / 2 - 400, kHeight - kTopHeight - 32, 800, 24}), "chatServiceLb",
          bind(&VC::setChatServiceLb))
        ->setHidden(true);
    place(*root, DevicesView::create({16, kBarHeight, 205, 92}), "micDevicesView",
          bind(&VC::setMicDevicesView))
        ->setHidden(true);
    place(*root, CameraDevicesView::create({176, kBarHeight, 205, 64}), "cameraDevicesView",
          bind(&VC::setCameraDevicesView))
        ->setHidden(true);
    addMenu(*root, moreX);
    place(*root, ConfInfoWidget::create({372, kHeight - kTopHeight - 200, 360, 200}), "confInfoView",
          bind(&VC::setConfInfoView))
        ->setHidden(true);
    place(*root, ChangeNameView::create({kWidth / 2 - 180, kHeight / 2 - 80, 360, 160}), "changeNameViewBg",
          bind(&VC::setChangeNameViewBg))
        ->setHidden(true);

    // The constraints the commands and layouts adjust.
    struct Held {
        const char* name;
        double constant;
        void (VC::*set)(std::weak_ptr<pf::ui::LayoutConstraint>);
    };
    const Held held[] = {
        {"cancelVideoConstraint", 20, &VC::setCancelVideoConstraint},
        {"buttomViewConstraint", 0, &VC::setButtomViewConstraint},
        {"confInfoViewWidth", 360, &VC::setConfInfoViewWidth},
        {"confInfoViewHeight", 200, &VC::setConfInfoViewHeight},
        {"micConstraint", 92, &VC::setMicConstraint},
        {"micWidthConstraint", 205, &VC::setMicWidthConstraint},
        {"videoConstraint", 64, &VC::setVideoConstraint},
        {"videoWidthConstraint", 205, &VC::setVideoWidthConstraint},
        {"alertViewConstraint", 300, &VC::setAlertViewConstraint},
    };
    for (const Held& h : held)
        (this->*h.set)(constraint(*root, h.name, h.constant));
    setView(root);
    connectParts();
    m_toolbar->bind();
}
