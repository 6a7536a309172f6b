// LoginModes: the first page of the login window, the choice between a private server
// (`privateBtn`) and the cloud service (`cloudBtn`), under a title picture and above the
// company's name. The login window binds the two buttons; the page only shows its texts and
// picture. Clicks on its background reach no view below it. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class LoginModes : public NibView {
public:
    static std::shared_ptr<LoginModes> create(pf::ui::Rect frame = {});
    // Registers the nib "LoginModes".
    static void registerNib();

    // The two labels' texts ("privateUser", "cloudUser"), the title picture named by the
    // localised "titleImgName", and the company line ("CompanyName" of the table "InfoPlist").
    void changeLanguage();

    // Every redraw: the content's white background.
    void draw(pf::ui::Rect dirtyRect) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::ImageView> titleImage() const { return m_titleImage.lock(); }
    std::shared_ptr<QNSTAnswerButton> privateBtn() const { return m_privateBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> privatLb() const { return m_privatLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> cloudBtn() const { return m_cloudBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> cloudLb() const { return m_cloudLb.lock(); }
    std::shared_ptr<pf::ui::TextField> companyLb() const { return m_companyLb.lock(); }

protected:
    explicit LoginModes(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::ImageView> m_titleImage;
    std::weak_ptr<QNSTAnswerButton> m_privateBtn;
    std::weak_ptr<pf::ui::TextField> m_privatLb;
    std::weak_ptr<QNSTAnswerButton> m_cloudBtn;
    std::weak_ptr<pf::ui::TextField> m_cloudLb;
    std::weak_ptr<pf::ui::TextField> m_companyLb;
};
