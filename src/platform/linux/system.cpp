// Clock and message boxes on Linux.
#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>

#include "platform/linux/module.h"
#include "platform/system.h"

namespace plat {

uint32_t MillisecondClock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncated to 32 bits, so it wraps like the Windows counter.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
    return static_cast<uint32_t>(ms);
}

// The Linux scheduler already sleeps to the millisecond.
void BeginFineTimer() {}
void EndFineTimer() {}

void UseParentConsole() {} // a Linux program's output already goes where it was started

namespace {

// GTK no longer draws an icon for the message type by itself; Windows' boxes show one.
struct MessageLook {
    GtkMessageType type;
    const char* icon;
};

MessageLook LookOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Fatal:
        return {GTK_MESSAGE_ERROR, "dialog-error"};
    case MessageKind::Information:
        return {GTK_MESSAGE_INFO, "dialog-information"};
    case MessageKind::Problem:
    case MessageKind::Question:
        break;
    }
    return {GTK_MESSAGE_WARNING, "dialog-warning"};
}

// Windows' message boxes answer the bare mnemonic letters Y and N too.
gboolean OnMessageBoxKey(GtkWidget* box, GdkEventKey* event, gpointer yesNo) {
    if (!yesNo || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        return FALSE;
    }
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_y) {
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
        return TRUE;
    }
    if (key == GDK_KEY_n) {
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
        return TRUE;
    }
    return FALSE;
}

} // namespace

MessageAnswer ShowMessageBox(const char* text, const char* caption, MessageKind kind) {
    if (!gdk_display_get_default()) {
        // No display to ask on: say so where it can still be read, and answer like a box
        // that could not be created.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
        return MessageAnswer::NotShown;
    }
    const bool yesNo = kind == MessageKind::Question;
    const MessageLook look = LookOf(kind);
    // The box runs its own loop on GTK's events; the game hears of nothing else until the
    // user has answered.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, look.type, GTK_BUTTONS_NONE,
                                            "%s", text ? text : "");
    gtk_window_set_title(GTK_WINDOW(box), caption ? caption : "Error");
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box),
                                 gtk_image_new_from_icon_name(look.icon, GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
    GtkWidget* first = nullptr;
    if (yesNo) {
        first = gtk_dialog_add_button(GTK_DIALOG(box), "_Yes", GTK_RESPONSE_YES);
        gtk_dialog_add_button(GTK_DIALOG(box), "_No", GTK_RESPONSE_NO);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    } else {
        first = gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    }
    g_signal_connect(box, "map-event", G_CALLBACK(linux_backend::TakeFocusWhenMapped), nullptr);
    g_signal_connect(box, "key-press-event", G_CALLBACK(OnMessageBoxKey),
                     yesNo ? GINT_TO_POINTER(1) : nullptr);
    gtk_widget_show_all(box);
    // Return answers the default button, so it must hold the focus.
    gtk_widget_grab_focus(first);
    gtk_window_present(GTK_WINDOW(box));
    const gint response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE); // let the box disappear before anything else happens
    }
    if (!yesNo) {
        return MessageAnswer::Ok;
    }
    // Escape and the close box answer No, as on a Yes/No box without Cancel.
    return response == GTK_RESPONSE_YES ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace plat
