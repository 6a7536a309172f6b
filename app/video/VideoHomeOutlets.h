// The in-call view's outlets, in their declaration order, as one list: each entry gives the
// view type, the outlet's name and its capitalised form for the setter. The scene sets them; the
// view reads them through weak references. `audioViewBg` is declared with the in-call view seam.
#pragma once

#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesView.h"
#include "app/widgets/ChangeNameView.h"
#include "app/widgets/ConfInfoWidget.h"
#include "app/widgets/HoldView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// Applies the macro passed as X to each outlet, so that declarations and accessors made from the
// list cannot drift apart. The entry for `hud` goes with setHud, which the scene calls with the
// view it built, and with hud(), which event handlers call and test for null. The capitalised name
// is written out because the preprocessor cannot change a letter's case; it must match the plain
// name. A new entry needs its type's header included above, a type without top-level commas, and a
// trailing backslash on every line but the last, with no line comments in between.
#define VIDEO_HOME_OUTLETS(X)                                                                                \
    X(pf::ui::View, topViewBg, TopViewBg)                                                                    \
    X(pf::ui::View, buttomViewBg, ButtomViewBg)                                                              \
    X(QNSTAnswerButton, muteBtn, MuteBtn)                                                                    \
    X(QNSTAnswerButton, cameraBtn, CameraBtn)                                                                \
    X(QNSTAnswerButton, meetingBtn, MeetingBtn)                                                              \
    X(QNSTAnswerButton, videoLayoutBtn, VideoLayoutBtn)                                                      \
    X(QNSTAnswerButton, callendBtn, CallendBtn)                                                              \
    X(QNSTAnswerButton, shareBtn, ShareBtn)                                                                  \
    X(QNSTAnswerButton, signalBtn, SignalBtn)                                                                \
    X(QNSTAnswerButton, confInfoBtn, ConfInfoBtn)                                                            \
    X(QNSTAnswerButton, inviteBtn, InviteBtn)                                                                \
    X(QNSTAnswerButton, chatBtn, ChatBtn)                                                                    \
    X(QNSTAnswerButton, moreBtn, MoreBtn)                                                                    \
    X(QNSTAnswerButton, micDevicesBtn, MicDevicesBtn)                                                        \
    X(QNSTAnswerButton, cameraDevicesBtn, CameraDevicesBtn)                                                  \
    X(QNSTAnswerButton, switchAudioBtn, SwitchAudioBtn)                                                      \
    X(QNSTAnswerButton, changeNameBtn, ChangeNameBtn)                                                        \
    X(QNSTAnswerButton, voteBtn, VoteBtn)                                                                    \
    X(QNSTAnswerButton, fullScreenBtn, FullScreenBtn)                                                        \
    X(pf::ui::Button, handBtn, HandBtn)                                                                      \
    X(pf::ui::Button, cancelVideo, CancelVideo)                                                              \
    X(pf::ui::Button, groupBtn, GroupBtn)                                                                    \
    X(pf::ui::Button, exitAudioBtn, ExitAudioBtn)                                                            \
    X(pf::ui::Button, showLocalBtn, ShowLocalBtn)                                                            \
    X(pf::ui::Button, leftPageBtn, LeftPageBtn)                                                              \
    X(pf::ui::Button, rightPageBtn, RightPageBtn)                                                            \
    X(pf::ui::Button, msgCount, MsgCount)                                                                    \
    X(pf::ui::TextField, timerLb, TimerLb)                                                                   \
    X(pf::ui::TextField, numberTitle, NumberTitle)                                                           \
    X(pf::ui::TextField, hudTitle, HudTitle)                                                                 \
    X(pf::ui::TextField, chatServiceLb, ChatServiceLb)                                                       \
    X(pf::ui::TextField, pageNumberValue, PageNumberValue)                                                   \
    X(pf::ui::TextField, exitAudioTitle, ExitAudioTitle)                                                     \
    X(pf::ui::TextField, recordLb, RecordLb)                                                                 \
    X(pf::ui::TextField, liveLb, LiveLb)                                                                     \
    X(pf::ui::TextField, speakerNameLb, SpeakerNameLb)                                                       \
    X(pf::ui::TextField, waterMarkLb, WaterMarkLb)                                                           \
    X(pf::ui::ImageView, encryptedImg, EncryptedImg)                                                         \
    X(pf::ui::ImageView, recordImg, RecordImg)                                                               \
    X(pf::ui::View, hud, Hud)                                                                                \
    X(pf::ui::View, videoBg, VideoBg)                                                                        \
    X(pf::ui::View, menuViewBg, MenuViewBg)                                                                  \
    X(pf::ui::View, pageNumberView, PageNumberView)                                                          \
    X(pf::ui::View, recordView, RecordView)                                                                  \
    X(pf::ui::View, liveView, LiveView)                                                                      \
    X(pf::ui::View, speakerView, SpeakerView)                                                                \
    X(pf::ui::View, holdBg, HoldBg)                                                                          \
    X(HoldView, holdView, HoldView)                                                                          \
    X(ConfInfoWidget, confInfoView, ConfInfoView)                                                            \
    X(DevicesView, micDevicesView, MicDevicesView)                                                           \
    X(CameraDevicesView, cameraDevicesView, CameraDevicesView)                                               \
    X(ChangeNameView, changeNameViewBg, ChangeNameViewBg)                                                    \
    X(pf::ui::LayoutConstraint, cancelVideoConstraint, CancelVideoConstraint)                                \
    X(pf::ui::LayoutConstraint, buttomViewConstraint, ButtomViewConstraint)                                  \
    X(pf::ui::LayoutConstraint, confInfoViewWidth, ConfInfoViewWidth)                                        \
    X(pf::ui::LayoutConstraint, confInfoViewHeight, ConfInfoViewHeight)                                      \
    X(pf::ui::LayoutConstraint, micConstraint, MicConstraint)                                                \
    X(pf::ui::LayoutConstraint, micWidthConstraint, MicWidthConstraint)                                      \
    X(pf::ui::LayoutConstraint, videoConstraint, VideoConstraint)                                            \
    X(pf::ui::LayoutConstraint, videoWidthConstraint, VideoWidthConstraint)                                  \
    X(pf::ui::LayoutConstraint, alertViewConstraint, AlertViewConstraint)
