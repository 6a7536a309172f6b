// AudioView: the audio page of the settings: the microphone and the speaker the media SDK uses,
// each with a drop-down list to choose another, a test sound, and a level meter of the
// microphone refreshed once a second while the page shows. The meter has a recorder of its own
// (made at each appearance, stopped and released at each disappearance so the microphone is not
// kept open); the SDK plays no part in the meter or the test sound. Every outlet is a view of
// its own name. Main thread only.
#pragma once

#include <memory>

#include "app/widgets/GeneralTableView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/av/AudioPlayer.h"
#include "platform/av/AudioRecorder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class AudioView : public pf::ui::ViewController, public pf::av::AudioPlayerDelegate {
public:
    static constexpr const char* kIdentifier = "AudioView"; // its scene in the storyboard "Main"
    static constexpr int kBarCount = 50;                    // bars of the level meter

    static std::shared_ptr<AudioView> create();
    // The level recorder's settings, made afresh for each recorder.
    static pf::Dictionary recordSetting();

    void loadView() override;
    // Language observation, texts, the boxes' borders, the lists' shadows and choices, the taps
    // and the test sound.
    void viewDidLoad() override;
    // The devices' labels, a new recorder and the meter (first tick at once).
    void viewDidAppear() override;
    // The lists close, the meter stops and the recorder is stopped and released.
    void viewWillDisappear() override;
    // After the default handling, both lists close.
    void mouseDown(const pf::ui::Event& event) override;

    void changeLanguage();
    // One meter tick: the microphone's level lights the bars (queued on the main queue).
    void testEnvironmentValume();
    void audioPlayerDidFinishPlaying(pf::av::AudioPlayer& player, bool successfully) override;

    std::shared_ptr<pf::av::AudioRecorder> recorder() const { return m_recorder; }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const { return m_musicPlayer; }
    std::shared_ptr<pf::Timer> environmentValumeTimer() const { return m_environmentValumeTimer; }

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::TextField> micLb() const { return m_micLb.lock(); }
    std::shared_ptr<pf::ui::View> chooseMicView() const { return m_chooseMicView.lock(); }
    std::shared_ptr<pf::ui::TextField> micValue() const { return m_micValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> chooseMicBtn() const { return m_chooseMicBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> audioPlayerLb() const { return m_audioPlayerLb.lock(); }
    std::shared_ptr<pf::ui::StackView> soudScaleView() const { return m_soudScaleView.lock(); }
    std::shared_ptr<pf::ui::View> chooseAudioPlayerView() const { return m_chooseAudioPlayerView.lock(); }
    std::shared_ptr<pf::ui::TextField> audioPlayerValue() const { return m_audioPlayerValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> chooseAudioPlayerBtn() const { return m_chooseAudioPlayerBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> playAudioBtn() const { return m_playAudioBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> playAudioLb() const { return m_playAudioLb.lock(); }
    std::shared_ptr<GeneralTableView> micView() const { return m_micView.lock(); }
    std::shared_ptr<GeneralTableView> speakerView() const { return m_speakerView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> micCinstraint() const { return m_micCinstraint.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> speakerConstraint() const { return m_speakerConstraint.lock(); }

protected:
    AudioView() = default;

private:
    void bindControls();
    void loadTestSound();
    void playTestSound();
    void toggleList(bool microphone);
    void closeLists();
    void stopMeter();

    std::weak_ptr<pf::ui::TextField> m_micLb;
    std::weak_ptr<pf::ui::View> m_chooseMicView;
    std::weak_ptr<pf::ui::TextField> m_micValue;
    std::weak_ptr<QNSTAnswerButton> m_chooseMicBtn;
    std::weak_ptr<pf::ui::TextField> m_audioPlayerLb;
    std::weak_ptr<pf::ui::StackView> m_soudScaleView;
    std::weak_ptr<pf::ui::View> m_chooseAudioPlayerView;
    std::weak_ptr<pf::ui::TextField> m_audioPlayerValue;
    std::weak_ptr<QNSTAnswerButton> m_chooseAudioPlayerBtn;
    std::weak_ptr<QNSTAnswerButton> m_playAudioBtn;
    std::weak_ptr<pf::ui::TextField> m_playAudioLb;
    std::weak_ptr<GeneralTableView> m_micView;
    std::weak_ptr<GeneralTableView> m_speakerView;
    std::weak_ptr<pf::ui::LayoutConstraint> m_micCinstraint;     // held by the microphone list
    std::weak_ptr<pf::ui::LayoutConstraint> m_speakerConstraint; // held by the speaker list
    std::shared_ptr<pf::av::AudioPlayer> m_musicPlayer;
    std::shared_ptr<pf::av::AudioRecorder> m_recorder;
    std::shared_ptr<pf::Timer> m_environmentValumeTimer;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};
