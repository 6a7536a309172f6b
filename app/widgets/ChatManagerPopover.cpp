// ChatManagerPopover: the popover's view, texts and three options.
#include "app/widgets/ChatManagerPopover.h"

#include "app/bridge/kpsdk.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"

namespace {

constexpr double kWidth = 240;
constexpr double kRowHeight = 32;

} // namespace

std::shared_ptr<ChatManagerPopover> ChatManagerPopover::create() {
    return std::shared_ptr<ChatManagerPopover>(new ChatManagerPopover());
}

void ChatManagerPopover::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, 4 * kRowHeight + 16});
    auto heading = dialogParts::label("popoverTitle", {16, 3 * kRowHeight + 8, kWidth - 32, 24});
    root->addSubview(heading);
    m_popoverTitle = heading;
    // One row per option, top to bottom: its label, its check mark, and a borderless button
    // over the whole row as its click area.
    struct Row {
        const char* label;
        const char* mark;
        const char* button;
        std::weak_ptr<pf::ui::TextField>& labelOutlet;
        std::weak_ptr<pf::ui::ImageView>& markOutlet;
        std::weak_ptr<pf::ui::Button>& buttonOutlet;
    };
    Row rows[] = {
        {"allowPublicLb", "allowPublicImg", "allowPublicBtn", m_allowPublicLb, m_allowPublicImg,
         m_allowPublicBtn},
        {"onlyPublicLb", "onlyPublicImg", "onlyPublicBtn", m_onlyPublicLb, m_onlyPublicImg, m_onlyPublicBtn},
        {"allMuteLb", "allMuteImg", "allMuteBtn", m_allMuteLb, m_allMuteImg, m_allMuteBtn},
    };
    double y = 2 * kRowHeight + 8;
    for (Row& row : rows) {
        auto text = dialogParts::label(row.label, {16, y + 6, kWidth - 64, 20});
        auto mark = pf::ui::ImageView::create({kWidth - 36, y + 8, 16, 16});
        mark->setIdentifier(row.mark);
        mark->setHidden(true);
        auto area = pf::ui::Button::create({0, y, kWidth, kRowHeight});
        area->setIdentifier(row.button);
        area->setBordered(false);
        root->addSubview(text);
        root->addSubview(mark);
        root->addSubview(area);
        row.labelOutlet = text;
        row.markOutlet = mark;
        row.buttonOutlet = area;
        y -= kRowHeight;
    }
    setView(root);
}

void ChatManagerPopover::viewDidLoad() {
    pf::ui::ViewController::viewDidLoad();
    struct Text {
        std::shared_ptr<pf::ui::TextField> field;
        const char* key;
    };
    for (const Text& text : {Text{popoverTitle(), "permission"}, Text{allowPublicLb(), "allowpublic"},
                             Text{onlyPublicLb(), "onlypublic"}, Text{allMuteLb(), "allmute"}})
        if (text.field) text.field->setStringValue(localized(text.key));

    auto weak = pf::weakSelf(this);
    struct Option {
        std::shared_ptr<pf::ui::Button> button;
        KPChatOptionsType option;
    };
    for (const Option& entry : {Option{allowPublicBtn(), KPChatOptionsType::publicAndPrivate},
                                Option{onlyPublicBtn(), KPChatOptionsType::publicOnly},
                                Option{allMuteBtn(), KPChatOptionsType::allMuted}})
        pf::rx::onTap(entry.button, weak, m_disposeBag,
                      [option = entry.option](ChatManagerPopover& self) { self.choose(option); });
}

void ChatManagerPopover::choose(KPChatOptionsType option) {
    // A refused choice (by a host no longer hosting, say) must not show as chosen: the marks and
    // the chat window follow what the service still holds.
    if (kpsdk::shared().kp_setInConfChatOptions(option) != KPSdkCode::kSuccess)
        option = kpsdk::shared().kp_getInConfChatOptions();
    setChatOptions(option);
    if (auto callback = chooseType) callback(option); // a copy: the chat window may replace it
}

void ChatManagerPopover::setChatOptions(KPChatOptionsType option) {
    (void)view(); // the marks exist once the view is loaded; a later showing keeps them
    std::shared_ptr<pf::ui::ImageView> shown;
    switch (option) {
    case KPChatOptionsType::publicAndPrivate:
        shown = allowPublicImg();
        break;
    case KPChatOptionsType::publicOnly:
        shown = onlyPublicImg();
        break;
    case KPChatOptionsType::allMuted:
        shown = allMuteImg();
        break;
    default:
        return; // no option: the marks stay
    }
    for (const auto& mark : {allowPublicImg(), onlyPublicImg(), allMuteImg()})
        if (mark) mark->setHidden(mark != shown);
}
