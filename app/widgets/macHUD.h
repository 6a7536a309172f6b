// macHUD: a toast: a dark rounded panel with an icon and a one-line text, laid over the whole
// view of a view controller, which keeps the clicks and key presses aimed at the covered view.
// It is built from the nib "macHUD" and handed to the caller, who removes it when it is no
// longer wanted: it has no timer of its own. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class macHUD : public pf::ui::View {
public:
    // The toast over `viewController`'s view (its frame), already added to that view, showing
    // `title` and the picture `icon` ("wrong_tip" when the name is empty; a missing picture
    // leaves the icon empty). Null, after a warning on standard error, when the nib cannot be
    // loaded.
    static std::shared_ptr<macHUD> creatMacHUD(const std::string& title, const std::string& icon,
                                               const std::shared_ptr<pf::ui::ViewController>& viewController);
    // Registers the nib "macHUD": the toast with its panel, icon and text.
    static void registerNib();

    std::shared_ptr<pf::ui::View> hudBgView() const { return m_hudBgView.lock(); }
    std::shared_ptr<pf::ui::ImageView> hudImage() const { return m_hudImage.lock(); }
    std::shared_ptr<pf::ui::TextField> hudTitleFd() const { return m_hudTitleFd.lock(); }

    // A clear layer, and one more tracking rectangle over the bounds at every draw.
    void draw(pf::ui::Rect dirtyRect) override;
    // Nothing: these never reach the views beneath.
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    void keyDown(const pf::ui::Event& event) override;

protected:
    explicit macHUD(pf::ui::Rect frame) : View(frame) {}

private:
    std::weak_ptr<pf::ui::View> m_hudBgView;
    std::weak_ptr<pf::ui::ImageView> m_hudImage;
    std::weak_ptr<pf::ui::TextField> m_hudTitleFd;
};
