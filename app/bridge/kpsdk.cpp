// The facade itself: creation, the engine's one-time initialisation and the three operations
// that log nothing. The wrappers live in kpsdkAccount.cpp and kpsdkOperations.cpp.
#include "app/bridge/kpsdk.h"

#include <filesystem>
#include <system_error>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/InfoDictionary.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/kpsdk/KPEngineProbe.h"

kpsdk& kpsdk::shared() {
    // A function-local static is made once even when the first calls race.
    static const std::shared_ptr<kpsdk> instance = create(std::make_shared<KPEngineObj>());
    static const pf::ResetHook hook(pf::ResetStage::values, "SDK facade",
                                    [] { instance->resetForTesting(); });
    return *instance;
}

std::shared_ptr<kpsdk> kpsdk::create(std::shared_ptr<KPEngineObj> engine) {
    return std::shared_ptr<kpsdk>(new kpsdk(std::move(engine)));
}

kpsdk::kpsdk(std::shared_ptr<KPEngineObj> engine) : m_engine(std::move(engine)) {}

kpsdk::~kpsdk() = default;

void kpsdk::resetForTesting() {
    // The old engine stops calling first, so its thread never sees the engine replaced.
    m_engine->setDelegate({});
    (void)m_engine->probe().waitForPendingEvents();
    m_engine = std::make_shared<KPEngineObj>();
    m_lastFrameSize = {-1, -1};
    // The event proxy, once attached, stays this facade's delegate as long as the facade lives
    // (windows kept for the process listen through it); a delegate a test put in its place, or
    // behind it, goes.
    auto proxy = pf::rx::DelegateProxy<kpsdk, kpsdk_delegate>::attached(shared_from_this());
    if (proxy) proxy->setForwardToDelegate(nullptr, pf::rx::RetainDelegate::no);
    m_delegate = std::static_pointer_cast<RxKpsdkDelegateProxy>(proxy);
}

bool kpsdk::init_kp_sdk(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return false;
    KPEngineObj& engine = *m_engine;
    engine.setLog(KPLogLevel::info, path, "kpsdk", 409600);
    engine.enableLog(true);
    engine.initialize(path, "config");
    engine.setMaxRecvVideo(9); // the in-call view has nine remote tiles
    engine.enablePreview(false);
    engine.setRootCA(toolsFile::bundleFile("rootca.pem"));
    engine.setBandwidth(2048);
    // Asked once so the engine settles on its camera and microphone; the answers are not needed.
    (void)engine.getDevice(KPDeviceType::camera);
    (void)engine.getDevice(KPDeviceType::microphone);
    engine.setUserAgent(InfoDictionary::userAgent(), InfoDictionary::bundleVersion());
    engine.setUserImage(toolsFile::bundleFile("bg_videomute.png"), toolsFile::bundleFile("image_defaultuser.png"));
    kp_setCustomizedImage(toolsFile::bundleFile("audioUserBg.jpg"), KPCustomizedImageType::noVideoBackground);
    kp_setCustomizedImage(toolsFile::bundleFile("contentPauseImage.png"), KPCustomizedImageType::contentPaused);
    std::string cdrAddress = InfoDictionary::cdrServiceAddress();
    if (!cdrAddress.empty()) engine.enableCDRReport(cdrAddress);
    engine.setDelegate(std::static_pointer_cast<KPEngineDelegate>(shared_from_this()));
    return true;
}

void kpsdk::kp_setVirtualDeviceUID() {
    m_engine->setVirtualDeviceUID(InfoDictionary::audioDeviceUID());
}

void kpsdk::enableDeliverFrame(bool enable) {
    // Local camera (1), not remote (0), the engine keeps rendering (0), every frame held until
    // the application gives it back (manual release 1).
    m_engine->enableDeliverFrame(1, 0, enable ? 1 : 0, 0, 1);
}

void kpsdk::releaseFrame(std::shared_ptr<KPFrame> frame) {
    m_engine->releaseFrame(std::move(frame));
}
