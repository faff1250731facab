/*
 * Drives a real GTK window holding a WebKit view with connect_script_dialogs attached, and checks
 * that JavaScript confirm and alert open a native message dialog. For each of two window shapes,
 * each script is run, the main loop is spun until a visible message dialog appears, and its text,
 * title, parent, modality, type and buttons are inspected. The dialog is then answered, and the
 * test waits for the page to write the outcome into its title. The test is skipped when GTK cannot
 * open a display.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/script_dialogs.h"

namespace wexo::shell {
namespace {

// Runs the loop until `done` holds; false when it did not within about 20 s.
template <class Done>
bool run_until(Done done) {
    // The guard timeout sets expired from inside the loop, so a blocking iteration still wakes
    // after 20 s.
    bool expired = false;
    const guint guard = g_timeout_add_seconds(
        20,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    // Removed only when it has not fired, since a fired source already returned G_SOURCE_REMOVE.
    if (!expired) g_source_remove(guard);
    return !expired;
}

GtkMessageDialog* shown_message_dialog() {
    // The list must be freed but its windows are not unreferenced. Dialogs from earlier cases that
    // are no longer visible are skipped by the visibility check.
    GList* windows = gtk_window_list_toplevels();
    GtkMessageDialog* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_MESSAGE_DIALOG(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

std::string property_text(gpointer object, const char* name) {
    gchar* value = nullptr;
    // For string properties g_object_get hands back a newly allocated copy, hence the g_free; an
    // unset property becomes an empty string.
    g_object_get(object, name, &value, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

// Which of the usual responses the dialog has a button for.
std::vector<gint> button_responses(GtkDialog* dialog) {
    std::vector<gint> responses;
    // Only these five responses are probed, so a button with any other response id would not
    // appear in the list.
    for (gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK, GTK_RESPONSE_CLOSE,
                          GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
        if (gtk_dialog_get_widget_for_response(dialog, response) != nullptr) {
            responses.push_back(response);
        }
    }
    return responses;
}

struct WindowCase {
    const char* name;
    const char* title;
    int width;
    int height;
};

class ScriptDialogs : public testing::TestWithParam<WindowCase> {};

// The pop-up's small frameless view and the main window's large one alike.
INSTANTIATE_TEST_SUITE_P(
    Windows, ScriptDialogs,
    testing::Values(WindowCase{"PopUp", "Wexo.ai Recording Studio", 750, 85},
                    WindowCase{"Main", "Wexo.ai - AI-Powered Workspace", 1200, 800}),
    [](const testing::TestParamInfo<WindowCase>& shape) { return std::string(shape.param.name); });

TEST_P(ScriptDialogs, TheWindowAsksNativelyUnderItsTitleAndThePageGetsTheAnswer) {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    const WindowCase& shape = GetParam();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), shape.title);
    gtk_window_set_default_size(GTK_WINDOW(window), shape.width, shape.height);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    connect_script_dialogs(view);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    // The loop is spun until loading ends so that the scripts below run against the loaded page.
    webkit_web_view_load_html(view, "<title>ready</title>", "about:blank");
    ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(view); }));

    struct Case {
        const char* script;
        GtkMessageType type;
        std::vector<gint> buttons;
        gint response;
        const char* title;
    };
    const std::vector<gint> confirm_buttons{GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK};
    // The markup-like message is compared literally, tags included. GTK_RESPONSE_DELETE_EVENT
    // stands for closing the dialog without a button; confirm then yields false and the page
    // writes "closed".
    for (const Case& c : {
             Case{"document.title = confirm('Keep <b>it</b>?') ? 'kept' : 'dropped'",
                  GTK_MESSAGE_QUESTION, confirm_buttons, GTK_RESPONSE_OK, "kept"},
             Case{"document.title = confirm('Keep <b>it</b>?') ? 'kept' : 'dropped'",
                  GTK_MESSAGE_QUESTION, confirm_buttons, GTK_RESPONSE_CANCEL, "dropped"},
             Case{"alert('Keep <b>it</b>?'); document.title = 'alerted'",
                  GTK_MESSAGE_INFO,
                  {GTK_RESPONSE_CLOSE},
                  GTK_RESPONSE_CLOSE,
                  "alerted"},
             Case{"document.title = confirm('Keep <b>it</b>?') ? 'kept' : 'closed'",
                  GTK_MESSAGE_QUESTION, confirm_buttons, GTK_RESPONSE_DELETE_EVENT, "closed"},
         }) {
        // No callback is passed: the result is read back from document.title, because confirm and
        // alert hold the script until the dialog is answered.
        webkit_web_view_evaluate_javascript(view, c.script, -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        ASSERT_TRUE(run_until([] { return shown_message_dialog() != nullptr; })) << c.script;
        GtkMessageDialog* dialog = shown_message_dialog();
        EXPECT_EQ(property_text(dialog, "text"), "Keep <b>it</b>?");
        EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), std::string(shape.title));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        GtkMessageType type{};
        g_object_get(dialog, "message-type", &type, nullptr);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(button_responses(GTK_DIALOG(dialog)), c.buttons) << c.script;
        // Emits the response with this id as a button click would, letting the page's script
        // continue.
        gtk_dialog_response(GTK_DIALOG(dialog), c.response);
        // The view's title may be unset for a moment.
        EXPECT_TRUE(run_until([&] {
            const gchar* title = webkit_web_view_get_title(view);
            return title != nullptr && title == std::string(c.title);
        })) << c.script;
    }
    // Destroying the window also destroys the view it contains.
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace wexo::shell
