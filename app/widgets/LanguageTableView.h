// LanguageTableView: the small drop-down list of the two UI languages, "中文" and "English", in
// rows 24 points high made of GeneralCells. Choosing a row tells `chooseLanguage` its text and
// hides the list; a click on a row (the table's or the row's choose button) is its choice. The
// rows are rebuilt at every draw. Made from the nib "LanguageTableView". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/NibView.h"
#include "platform/ui/TableView.h"

class LanguageTableView : public NibView,
                          public pf::ui::TableViewDataSource,
                          public pf::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 24;

    static std::shared_ptr<LanguageTableView> create(pf::ui::Rect frame = {});
    // Registers the nib "LanguageTableView": the white panel and its table `tabView`.
    static void registerNib();

    std::shared_ptr<pf::ui::TableView> tabView() const { return m_tabView.lock(); }
    const std::vector<std::string>& listArr() const { return m_listArr; }

    // Told the chosen row's text before the list hides itself; unset: the list only hides.
    std::function<void(const std::string&)> chooseLanguage;

    // A row per language; its object value is the text; its view a GeneralCell with the text,
    // no delete button and the choice.
    int numberOfRows(pf::ui::TableView& table) override;
    pf::Value objectValue(pf::ui::TableView& table, const std::string& column, int row) override;
    std::shared_ptr<pf::ui::View> viewFor(pf::ui::TableView& table, const std::string& column,
                                          int row) override;

    void layout() override; // keeps the panel over the whole list
    // Styles the panel and the table, makes the list the table's data source and delegate
    // again, and reloads the table.
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit LanguageTableView(pf::ui::Rect frame) : NibView(frame) {}

private:
    void chose(const std::string& language);

    std::weak_ptr<pf::ui::TableView> m_tabView; // the nib's panel owns it
    std::vector<std::string> m_listArr{"中文", "English"};
};
