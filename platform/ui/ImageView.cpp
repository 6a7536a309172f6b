// Images shown by a view.
#include "platform/ui/ImageView.h"

#include "platform/ui/Image.h"
#include "platform/ui/MainThread.h"

namespace pf::ui {

// Keeps an optional picture together with the name it was asked for, and reports both to the
// automation tree. The name and file setters go through setImage, which marks the view for
// redrawing.
std::shared_ptr<ImageView> ImageView::create(Rect frame) { return std::shared_ptr<ImageView>(new ImageView(frame)); }

void ImageView::setImage(std::shared_ptr<Image> image) {
    PF_UI_MAIN_THREAD();
    m_image = std::move(image);
    m_imageName = m_image ? m_image->name() : std::string();
    setNeedsDisplay();
}

bool ImageView::setImageNamed(const std::string& name) {
    setImage(Image::named(name));
    // Set after setImage, which takes the name from the image and would leave it empty when the
    // lookup fails.
    m_imageName = name;
    return m_image != nullptr;
}

bool ImageView::setImageFile(const std::filesystem::path& file) {
    auto image = Image::fromFile(file);
    setImage(image.ok() ? image.value() : nullptr);
    m_imageName = file.filename().string();
    return image.ok();
}

AutomationProperties ImageView::automationProperties() const {
    auto p = View::automationProperties();
    if (m_image) p.addImage("image", m_image.get());
    else if (!m_imageName.empty()) p.add("image", m_imageName + " (not found)");
    // Indexed by the ImageScaling value, so the order must match the enum's.
    static const char* scalings[] = {"proportionally down", "axes independently", "none", "proportionally up or down"};
    p.add("image scaling", scalings[static_cast<int>(m_scaling)]);
    return p;
}

} // namespace pf::ui
