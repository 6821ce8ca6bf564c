/*
 * Helpers that drive GTK inside the test's own process by dispatching the default main context,
 * since the program under test runs there and has no loop of its own during a test. GuiTest points
 * the XDG config, runtime and state folders at the test's temporary folder in SetUp. This happens
 * before StartProgram loads the stored settings, and TearDown removes those folders from the
 * environment only after the program has been destroyed. DialogAnswerer answers dialogs from a
 * timeout, and that timeout still fires while the code under test waits in a nested loop for a
 * modal box.
 */
#include "gui_fixture.hpp"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <chrono>
#include <cstdlib>

#include "platform/settings_store.hpp"
#include "support/book_fixture.hpp"

namespace quirelle::testing {

bool ProcessUntil(const std::function<bool()>& done) {
    const auto context = Glib::MainContext::get_default();
    // Twenty seconds is only an upper bound; `done` is checked again before each dispatch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // iteration(false) dispatches without blocking. When nothing was ready it sleeps 2 ms
        // instead of spinning.
        if (!context->iteration(false)) {
            g_usleep(2000);
        }
    }
    return true;
}

void ProcessPending() {
    const auto context = Glib::MainContext::get_default();
    // Stops at the first iteration that dispatched nothing, so sources that become ready later are
    // left for the next call.
    while (context->iteration(false)) {
    }
}

void SettleEvents() {
    // Twenty rounds with 10 ms pauses give the X server at least 200 ms to deliver the other
    // process's events.
    for (int i = 0; i < 20; ++i) {
        ProcessPending();
        g_usleep(10'000);
    }
}

void RunXdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    SettleEvents();
}

void Click(Gtk::Button& button) {
    // Emitting "clicked" runs the button's handlers at once, with no press or release events.
    g_signal_emit_by_name(button.gobj(), "clicked");
}

Gtk::Button* FindButton(Gtk::Widget& root, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root)) {
        const auto* text = dynamic_cast<const Gtk::Label*>(button->get_child());
        // Matches either a label set on the button or the text of a Label that is its direct
        // child.
        if (button->get_label().raw() == label || (text && text->get_text().raw() == label)) {
            return button;
        }
    }
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Button* found = FindButton(*child, label)) {
            return found;
        }
    }
    return nullptr;
}

DialogAnswerer::DialogAnswerer(std::function<bool(Gtk::Dialog&)> answer)
    : answer_(std::move(answer)) {
    // Checks every 20 ms; Poll's return value keeps the timeout or removes it.
    poll_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DialogAnswerer::Poll), 20);
}

DialogAnswerer::~DialogAnswerer() {
    // Disconnecting stops a later timeout from calling Poll on a destroyed answerer.
    poll_.disconnect();
}

bool DialogAnswerer::Poll() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
        if (dialog && dialog->get_visible() && answer_(*dialog)) {
            answered_ = true;
            // Returning false removes the timeout, so each answerer answers at most one dialog.
            return false;
        }
    }
    return true;
}

void GuiTest::SetUp() {
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
}

void GuiTest::TearDown() {
    // The program is destroyed, and its pending events are handled, while the test folders are
    // still set in the environment.
    program_.reset();
    ProcessPending();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
}

Application& GuiTest::StartProgram(const std::string& file) {
    program_ = Application::Create();
    program_->Start(LoadSettings(), file);
    if (!file.empty()) {
        EXPECT_TRUE(ProcessUntil([&] { return program_->view().Data().book.archivePath == file; }))
            << "the book was never opened";
    }
    ProcessPending();
    return *program_;
}

void GuiTest::QuitProgram() {
    program_->Quit();
    // Run carries out the end that Quit requested and returns when the program has finished.
    program_->Run();
    program_.reset();
    ProcessPending();
}

std::string GuiTest::WriteBook(const std::string& name, int chapters) {
    std::string manifest, spine;
    std::vector<Member> pages;
    for (int i = 1; i <= chapters; ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        pages.push_back({"OEBPS/" + id + ".xhtml", XhtmlPage("<p>Chapter " + id + "</p>")});
    }
    const std::string path = (dir_ / name).string();
    WriteArchive(path, BookMembers(PackageDocument(manifest, spine), pages));
    return path;
}

}  // namespace quirelle::testing
