/*
 * Builds the export window as one row: two sliders choosing a range of documents, a paper
 * drop-down, a "Page numbers" check button and the "Export" button. Choosing a paper sets the
 * check button from that paper's size. The button only emits `export_`, and whoever listens reads
 * From, To, PaperChoice and PageNumbers. SetRange should run before the sliders are used, since
 * they start at 0 to 0.
 */
#include "app/export_window.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>

#include <algorithm>
#include <cmath>

#include "export/paper_size.hpp"

namespace quirelle {

namespace {

void SetUpSlider(Gtk::Scale& slider) {
    // The range stays 0 to 0 until SetRange supplies the book's maximum; whole steps and zero
    // rounding digits keep each value a whole document index.
    slider.set_range(0, 0);
    slider.set_increments(1, 1);
    slider.set_digits(0);
    slider.set_round_digits(0);
    slider.set_draw_value(true);
    slider.set_hexpand(true);
    slider.set_size_request(160, -1);
}

}  // namespace

ExportWindow::ExportWindow()
    : from_(Gtk::Orientation::HORIZONTAL),
      to_(Gtk::Orientation::HORIZONTAL),
      pageNumbers_("Page numbers"),
      exportButton_("Export") {
    set_title("Export");
    set_hide_on_close(true);
    SetUpSlider(from_);
    SetUpSlider(to_);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_margin(8);
    row->append(*Gtk::make_managed<Gtk::Label>("From"));
    row->append(from_);
    row->append(*Gtk::make_managed<Gtk::Label>("To"));
    row->append(to_);
    std::vector<Glib::ustring> papers;
    for (const NamedPaperSize& paper : PaperSizes()) {
        papers.emplace_back(paper.name);
    }
    paper_.set_model(Gtk::StringList::create(papers));
    // This selection comes before the handler below is connected, so it leaves the check button in
    // its starting state.
    paper_.set_selected(0);
    paper_.set_valign(Gtk::Align::CENTER);
    paper_.set_tooltip_text("Paper");
    row->append(paper_);
    // A new paper brings its own default; a choice the reader makes afterwards stands.
    paper_.property_selected().signal_changed().connect([this] {
        const std::vector<NamedPaperSize>& sizes = PaperSizes();
        const auto choice = static_cast<std::size_t>(PaperChoice());
        // Numbers go off for a paper that is sized as the book or for an index outside the list,
        // and on for any other paper.
        pageNumbers_.set_active(choice < sizes.size() && !sizes[choice].size.AsTheBook());
    });
    pageNumbers_.set_valign(Gtk::Align::CENTER);
    row->append(pageNumbers_);
    row->append(exportButton_);
    exportButton_.set_valign(Gtk::Align::CENTER);
    exportButton_.signal_clicked().connect([this] { export_.emit(); });
    set_child(*row);
    set_default_size(480, -1);
}

void ExportWindow::SetRange(int maximum, int from, int to) {
    // A book without documents has nothing to export; the sliders stay at 0.
    maximum = std::max(maximum, 0);
    from_.set_range(0, maximum);
    to_.set_range(0, maximum);
    from_.set_value(std::clamp(from, 0, maximum));
    to_.set_value(std::clamp(to, 0, maximum));
}

int ExportWindow::From() const {
    // The slider holds a double, so rounding gives the nearest whole index; for example, 2.6 gives
    // 3.
    return static_cast<int>(std::lround(from_.get_value()));
}
int ExportWindow::PaperChoice() const {
    const guint selected = paper_.get_selected();
    // When nothing is selected, the first paper is reported.
    return selected == GTK_INVALID_LIST_POSITION ? 0 : static_cast<int>(selected);
}

int ExportWindow::To() const {
    return static_cast<int>(std::lround(to_.get_value()));
}

}  // namespace quirelle
