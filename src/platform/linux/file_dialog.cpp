/*
 * Runs a modal GTK open dialog and copies the picked name into the caller's buffer. The buffer
 * holds either the whole name, with true returned, or an empty text, with false; the exception is
 * a zero capacity, where nothing is written. The dialog is destroyed and GTK's pending events are
 * drained before the call returns.
 */
#include "platform/file_dialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "platform/linux/module.h"

namespace plat {

bool ChooseFileToOpen(Window* owner, const char* title, const char* filterName,
                      const char* extension, const char* folder, char* path, size_t capacity) {
    // GTK cannot build a dialog without a display, and a zero capacity has no room even for the
    // terminator.
    if (!gdk_display_get_default() || capacity == 0) {
        return false;
    }
    GtkWindow* parent = owner && owner->gtkWindow ? GTK_WINDOW(owner->gtkWindow) : nullptr;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title, parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filterName);
    // The extension brings its own dot: ".txt" gives "*.txt".
    const std::string pattern = std::string("*") + extension;
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
    if (folder && folder[0]) {
        gtk_file_chooser_set_current_folder(chooser, folder);
    }
    g_signal_connect(dialog, "map-event", G_CALLBACK(linux_backend::TakeFocusWhenMapped), nullptr);
    bool chosen = false;
    path[0] = '\0';
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // GTK's file names are in the file system's encoding: UTF-8 on the systems the game
        // runs on.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            // snprintf returns the full length even when it cuts: with capacity 8, an 8-byte name
            // returns 8 and is refused.
            const int n = std::snprintf(path, capacity, "%s", name);
            chosen = n > 0 && static_cast<size_t>(n) < capacity;
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    // The chooser's own events are over before the game's queue is read again.
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
    // A name that did not fit has left its first part in the buffer.
    if (!chosen) {
        path[0] = '\0';
    }
    return chosen;
}

} // namespace plat
