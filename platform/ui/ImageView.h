// An image view: an image given directly, by name (Image::named) or by file. A name or file
// that yields no image leaves the view empty and keeps the name for the automation tree.
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace pf::ui {

enum class ImageScaling { proportionallyDown, axesIndependently, none, proportionallyUpOrDown };

class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(Rect frame = {});

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    bool setImageNamed(const std::string& name);               // false when no such image
    bool setImageFile(const std::filesystem::path& file);      // false when unreadable
    const std::string& imageName() const { return m_imageName; }
    ImageScaling imageScaling() const { return m_scaling; }
    void setImageScaling(ImageScaling s) { m_scaling = s; }
    bool animates() const { return m_animates; }
    void setAnimates(bool a) { m_animates = a; }

    std::string automationTitle() const override { return m_imageName; }
    AutomationProperties automationProperties() const override;

protected:
    explicit ImageView(Rect frame) : View(frame) {}

private:
    std::shared_ptr<Image> m_image;
    std::string m_imageName;
    ImageScaling m_scaling = ImageScaling::proportionallyDown;
    bool m_animates = true;
};

} // namespace pf::ui
