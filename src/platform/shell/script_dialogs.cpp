#include "platform/shell/script_dialogs.h"

#include "platform/shell/handles.h"

namespace wexo::shell {

namespace {

void on_response(GtkDialog* box, gint response, gpointer dialog) {
    auto* script_dialog = static_cast<WebKitScriptDialog*>(dialog);
    if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
    }
    gtk_widget_destroy(GTK_WIDGET(box));
}

// However the box goes, with an answer or with its window, the page's script continues.
void on_destroy(GtkWidget*, gpointer dialog) {
    webkit_script_dialog_close(static_cast<WebKitScriptDialog*>(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    if (webkit_web_view_is_controlled_by_automation(view) ||
        (type != WEBKIT_SCRIPT_DIALOG_ALERT && !confirm)) {
        return FALSE;
    }
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    // WebKit's own buttons: Cancel and OK for a confirm, Close for an alert.
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_CLOSE, "%s",
        webkit_script_dialog_get_message(dialog));
    if (parent != nullptr) gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(parent));
    // The box holds the dialog until it is finalized, after its "destroy" has closed it.
    tie_to(box, "script-dialog", script_dialog_ptr(webkit_script_dialog_ref(dialog)));
    g_signal_connect(box, "response", G_CALLBACK(on_response), dialog);
    g_signal_connect(box, "destroy", G_CALLBACK(on_destroy), dialog);
    gtk_widget_show(box);
    return TRUE;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace wexo::shell
