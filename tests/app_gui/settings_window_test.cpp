// The settings window: its defaults, "Use", "Save" and "Cancel", the display switches, and the
// values the rest of the program reads from it.
#include <filesystem>

#include "gui_fixture.hpp"
#include "platform/settings_store.hpp"
#include "support/book_fixture.hpp"

namespace quirelle::testing {
namespace {

// Fixture over GuiTest whose helpers reach the settings window through program_: they read a
// gadget in the form the settings store keeps, set a fixed group of gadgets as a user would, check
// that group after a restart, and press buttons by their label.
class SettingsWindowTest : public GuiTest {
  protected:
    // What the gadget for `key` shows, in the stored form.
    std::string GadgetValue(const std::string& key) {
        // Tries the three gadget kinds in turn (text entry, switch, colour popup) and returns the
        // first match, with a switch read as "1" or "0"; a key with no gadget gives "no gadget"
        // instead of a null dereference, so the mismatch shows up in the failure message.
        SettingsWindow& window = program_->settingsWindow();
        if (Gtk::Entry* text = window.TextGadget(key))
            return text->get_text();
        if (Gtk::CheckButton* check = window.SwitchGadget(key))
            return check->get_active() ? "1" : "0";
        if (ColorPopup* color = window.ColorGadget(key))
            return FormatSettingsColor(color->Color());
        return "no gadget";
    }

    // Changes a few settings of every kind in the gadgets, as a user would.
    void ChangeGadgets() {
        SettingsWindow& window = program_->settingsWindow();
        // The gadget pointers are used unchecked, so a key the window does not have crashes the
        // test rather than failing it; the keys chosen cover text, colour and switch gadgets.
        window.TextGadget("horizontal_margin")->set_text("44");
        window.TextGadget("header_2_font")->set_text("Liberation Serif");
        window.TextGadget("list_size")->set_text("11");
        // The components 0, 0x80808080 and 0xFFFFFFFF come back as "#0080ff" in
        // ExpectChangedValues, one hex pair for each.
        window.ColorGadget("hyperlink_color")->SetColor({0, 0x80808080, 0xFFFFFFFF});
        window.SwitchGadget("pagelist")->set_active(false);
        window.SwitchGadget("pageslider")->set_active(true);
        window.SwitchGadget("css")->set_active(false);
    }

    // Checks the values ChangeGadgets set. pagelist and pageslider are judged by the main window's
    // side panel and page slider rather than by their gadgets, and css is judged both ways.
    void ExpectChangedValues() {
        EXPECT_EQ(GadgetValue("horizontal_margin"), "44");
        EXPECT_EQ(GadgetValue("header_2_font"), "Liberation Serif");
        EXPECT_EQ(GadgetValue("list_size"), "11");
        EXPECT_EQ(GadgetValue("hyperlink_color"), "#0080ff");
        EXPECT_EQ(GadgetValue("css"), "0");
        // Restored switches take effect at once.
        EXPECT_FALSE(program_->mainWindow().sidePanel().get_visible());
        EXPECT_TRUE(program_->mainWindow().pageSlider().get_visible());
        EXPECT_FALSE(program_->view().Data().cssEnabled);
    }

    void Press(const std::string& label) {
        Gtk::Button* button = FindButton(program_->settingsWindow(), label);
        // ASSERT_NE in a void helper returns only from Press, so the calling test goes on; the
        // label is streamed into the failure text to say which button was not found.
        ASSERT_NE(button, nullptr) << label;
        Click(*button);
    }
};

TEST_F(SettingsWindowTest, FirstStartShowsTheDefaults) {
    StartProgram();
    const Settings defaults;
    int gadgets = 0;
    // Every key is compared with a default-built Settings, except those the main window keeps for
    // itself.
    for (const std::string& key : Settings::Keys()) {
        if (key.ends_with("_divider") || key == "theme" || key == "zoom") {
            continue;  // kept by the main window, not shown here
        }
        SCOPED_TRACE(key);
        EXPECT_EQ(GadgetValue(key), defaults.Get(key));
        ++gadgets;
    }
    // Pins how many keys the window shows, so adding a shown key, or a key that is neither shown
    // nor skipped, fails here until the count is changed.
    EXPECT_EQ(gadgets, 29);
    // Two defaults are spelled out because the loop above compares the window with Settings itself
    // and would agree with a wrong default.
    EXPECT_EQ(GadgetValue("horizontal_margin"), "20");
    EXPECT_EQ(GadgetValue("preformated_color"), "#aaaaaa");
    EXPECT_TRUE(program_->mainWindow().sidePanel().get_visible());
    EXPECT_FALSE(program_->mainWindow().pageSlider().get_visible());
    EXPECT_TRUE(program_->view().Data().cssEnabled);
}

TEST_F(SettingsWindowTest, UseKeepsTheValuesForTheNextStart) {
    StartProgram();
    ChangeGadgets();
    Press("Use");
    // "Use" writes only the current-scope file and leaves the permanent one absent.
    EXPECT_TRUE(std::filesystem::exists(SettingsFile(SettingsScope::Current)));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile(SettingsScope::Permanent)));
    QuitProgram();

    // The second start can find the changed values only in the current-scope file that "Use"
    // wrote.
    StartProgram();
    ExpectChangedValues();
}

TEST_F(SettingsWindowTest, SaveKeepsTheValuesWhenTheCurrentOnesAreGone) {
    StartProgram();
    ChangeGadgets();
    Press("Save");
    QuitProgram();

    // A new login: the current environment starts empty.
    ASSERT_TRUE(std::filesystem::remove(SettingsFile(SettingsScope::Current)));
    // With the current file removed, the only place the changed values can come from is the
    // permanent file that "Save" wrote.
    StartProgram();
    ExpectChangedValues();
}

TEST_F(SettingsWindowTest, CancelClosesAndKeepsWhatWasTyped) {
    StartProgram();
    // The window is presented before typing, as a user would see it.
    program_->settingsWindow().present();
    program_->settingsWindow().TextGadget("vertical_margin")->set_text("12");
    Press("Cancel");
    EXPECT_FALSE(program_->settingsWindow().get_visible());
    // Nothing is undone: the program goes on using what was typed...
    EXPECT_EQ(program_->frontend().CurrentSettings().VerticalMarginValue(), 12);
    QuitProgram();
    // ...but nothing was stored either.
    StartProgram();
    // "30" is the vertical margin's default, the same value DividerPositionsComeBackAtTheNextStart
    // expects after typing 12 without using it.
    EXPECT_EQ(GadgetValue("vertical_margin"), "30");
}

TEST_F(SettingsWindowTest, SwitchesShowAndHideAtOnce) {
    StartProgram();
    SettingsWindow& settings = program_->settingsWindow();
    MainWindow& window = program_->mainWindow();
    // Each switch takes effect on set_active alone, with no button pressed.
    settings.SwitchGadget("pageslider")->set_active(true);
    EXPECT_TRUE(window.pageSlider().get_visible());
    settings.SwitchGadget("pageslider")->set_active(false);
    EXPECT_FALSE(window.pageSlider().get_visible());
    settings.SwitchGadget("pagelist")->set_active(false);
    EXPECT_FALSE(window.sidePanel().get_visible());
    settings.SwitchGadget("pagelist")->set_active(true);
    EXPECT_TRUE(window.sidePanel().get_visible());
    settings.SwitchGadget("css")->set_active(false);
    EXPECT_FALSE(program_->view().Data().cssEnabled);
}

TEST_F(SettingsWindowTest, TheBookIsReadWithTheSettingsOfThatMoment) {
    // "Ignore TOC" decides, while the package is read, whether the NCX gives the reading order.
    const std::string book = (dir_ / "toc.epub").string();
    WriteArchive(
        book,
        BookMembers(PackageDocument(
                        R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
                                 <item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>
                                 <item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>)",
                        R"(<itemref idref="a"/><itemref idref="b"/>)",
                        "<dc:title>Fixture</dc:title>", R"( toc="ncx")"),
                    {{"OEBPS/toc.ncx",
                      NcxDocument(NavPoint("Dawn", "a.xhtml") + NavPoint("Dusk", "b.xhtml"))},
                     {"OEBPS/a.xhtml", XhtmlPage("<p>A</p>")},
                     {"OEBPS/b.xhtml", XhtmlPage("<p>B</p>")}}));
    StartProgram(book);
    PageList& list = program_->mainWindow().pageList();
    // With the default setting the NCX is passed over, and the first row is labelled "0".
    EXPECT_EQ(list.RowLabel(0), "0");

    program_->settingsWindow().SwitchGadget("ignore_toc")->set_active(false);
    // The book is opened again so that the package is read under the changed switch; the NCX
    // labels then name the rows.
    program_->view().OpenBook(book);
    EXPECT_EQ(list.RowLabel(0), "Dawn");
    EXPECT_EQ(list.RowLabel(1), "Dusk");
}

TEST_F(SettingsWindowTest, DividerPositionsComeBackAtTheNextStart) {
    StartProgram();
    // Opens the panel so its dividers are laid out before their positions are set.
    program_->view().ShowPanel(PanelState::Open);
    // Where the user dragged two of the dividers; a setting typed but not used goes unkept.
    Settings moved;
    moved.pagelistDivider = 260;
    moved.panelDivider = 300;
    // Sets two dividers as a drag would; coverDivider keeps the value a default-built Settings
    // gives it.
    program_->mainWindow().RestoreDividers(moved);
    program_->settingsWindow().TextGadget("vertical_margin")->set_text("12");
    // Runs pending events before quitting so the new divider positions are taken in.
    ProcessPending();
    QuitProgram();

    // Read back from storage, not from the running program.
    const Settings kept = LoadSettings();
    EXPECT_EQ(kept.pagelistDivider, 260);
    EXPECT_EQ(kept.panelDivider, 300);
    // The divider that was never moved is stored as -1.
    EXPECT_EQ(kept.coverDivider, -1);
    EXPECT_EQ(kept.verticalMargin, "30");

    StartProgram();
    // The panel is opened and pending events are run again before the restored positions are read.
    program_->view().ShowPanel(PanelState::Open);
    ProcessPending();
    const Settings& restored = program_->frontend().CurrentSettings();
    EXPECT_EQ(restored.pagelistDivider, 260);
    EXPECT_EQ(restored.panelDivider, 300);
}

}  // namespace
}  // namespace quirelle::testing
