#pragma once

// Owning handles for GLib, GIO and WebKit objects: each releases its object when it goes.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace wexo::shell {

template <auto release>
struct Release {
    template <class T>
    void operator()(T* object) const noexcept {
        release(object);
    }
};

template <class T, auto release>
using handle = std::unique_ptr<T, Release<release>>;

template <class T>
using g_object_ptr = handle<T, g_object_unref>;
using g_bytes_ptr = handle<GBytes, g_bytes_unref>;
using g_error_ptr = handle<GError, g_error_free>;
using g_text_ptr = handle<gchar, g_free>;
using g_uri_ptr = handle<GUri, g_uri_unref>;
using g_variant_ptr = handle<GVariant, g_variant_unref>;
using user_script_ptr = handle<WebKitUserScript, webkit_user_script_unref>;
using script_reply_ptr = handle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using script_dialog_ptr = handle<WebKitScriptDialog, webkit_script_dialog_unref>;
using application_info_ptr = handle<WebKitApplicationInfo, webkit_application_info_unref>;

// A new reference to an object held elsewhere.
template <class T>
g_object_ptr<T> g_object_share(T* object) {
    return g_object_ptr<T>(static_cast<T*>(g_object_ref(object)));
}

// Hands the held object to `owner`, which releases it when it is finalized.
template <class T, auto release>
T* tie_to(gpointer owner, const char* key, handle<T, release> held) {
    T* object = held.release();
    g_object_set_data_full(G_OBJECT(owner), key, object,
                           [](gpointer data) { release(static_cast<T*>(data)); });
    return object;
}

}  // namespace wexo::shell
