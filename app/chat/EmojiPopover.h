// EmojiPopover: the chat window's emoji picker, a grid of the texts of "chatEmojis.plist"; a
// click hands the chosen text to the chat listeners of the hub it is given (emojiStr), so the chat
// window inserts it at the caret. EmojiItem is one cell of the grid. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class HSManager;

class EmojiItem : public pf::ui::CollectionViewItem {
public:
    static std::shared_ptr<EmojiItem> create();
    std::shared_ptr<pf::ui::TextField> emojiLb() const { return m_emojiLb.lock(); }
    void loadView() override;

protected:
    EmojiItem() = default;

private:
    std::weak_ptr<pf::ui::TextField> m_emojiLb;
};

class EmojiPopover : public pf::ui::ViewController,
                     public pf::ui::CollectionViewDataSource,
                     public pf::ui::CollectionViewDelegate {
public:
    static constexpr const char* kNibName = "EmojiPopover";
    // Sends the chosen emoji to `hub`'s listeners.
    static std::shared_ptr<EmojiPopover> create(std::shared_ptr<HSManager> hub);
    static void registerNib();

    // The texts of the main bundle's "chatEmojis.plist"; none when missing or unreadable.
    static std::optional<std::vector<std::string>> defaultEmoticons();
    // The main bundle's path of a resource named with its extension ("a.plist"), or none.
    static std::optional<std::string> bundleFile(const std::string& fileName);

    void viewDidLoad() override;
    int numberOfItems(pf::ui::CollectionView&, int section) override;
    std::shared_ptr<pf::ui::CollectionViewItem> itemFor(pf::ui::CollectionView& view, pf::ui::IndexPath path) override;
    void didSelect(pf::ui::CollectionView& view, const std::set<pf::ui::IndexPath>& paths) override;

    std::shared_ptr<pf::ui::CollectionView> collectionView() const { return m_collectionView.lock(); }
    std::shared_ptr<pf::ui::ScrollView> scr() const { return m_scr.lock(); }
    const std::vector<std::string>& emojiPackages() const { return m_emojiPackages; }

protected:
    explicit EmojiPopover(std::shared_ptr<HSManager> hub);

private:
    std::shared_ptr<HSManager> m_hub;
    std::weak_ptr<pf::ui::CollectionView> m_collectionView;
    std::weak_ptr<pf::ui::ScrollView> m_scr;
    std::vector<std::string> m_emojiPackages;
};
