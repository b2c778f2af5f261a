// The launcher window on GTK: a fixed-size window with the game's menu bar over a drawing
// area that the window procedure paints through kMsgPaint. Also the title picture and
// opening the help page.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "core/media.h"
#include "platform/linux/shell_backend.h"
#include "platform/system.h"
#include "resources/resources.h"

namespace plat {

// A title image ready for drawing. CreateTitlePicture hands one out only after its surface was
// created without error, so StretchTitlePicture checks the picture pointer but not the surface.
struct TitlePicture {
    cairo_surface_t* surface = nullptr;
};

namespace {

PaintContext* currentPaint = nullptr; // the paint of the draw signal being handled
PaintContext blankPaint;              // a paint with nothing to draw on
// Goes up by one for each paint that OnDraw sends. UpdateWindow compares it before and after to
// learn whether GTK really drew; only equality matters, so wrapping around does no harm.
unsigned paintCount = 0;

// "E&xit" -> "E_xit": Windows' mnemonic marks to GTK's; "&&" is a plain "&".
void ToGtkMnemonic(const char* text, char* out, size_t capacity) {
    // One step writes at most two characters, and n + 2 < capacity keeps room for both and the
    // terminator. With capacity 128 the last step starts at n = 125, fills 125 and 126, and the
    // terminator goes to 127. Longer text is cut. The capacity must be at least 1.
    size_t n = 0;
    for (const char* p = text; *p != '\0' && n + 2 < capacity; ++p) {
        if (*p == '&') {
            // Looking one ahead stays inside the string, since a final "&" is followed by the
            // terminator. The extra ++p skips the second mark, so that it is not taken for a
            // mnemonic of its own.
            if (p[1] == '&') {
                out[n++] = '&';
                ++p;
            } else {
                out[n++] = '_';
            }
        } else if (*p == '_') {
            // GTK reads a single underscore as a mnemonic mark and a double one as a plain
            // underscore, so "A_B" has to become "A__B".
            out[n++] = '_';
            out[n++] = '_';
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

void OnMenuItem(GtkMenuItem* item, gpointer data) {
    // BuildMenuBar stored the command on the item itself, so this one handler serves all items.
    // The high word of wParam stays 0, which tells a menu choice from an accelerator, where
    // TranslateAcceleratorKey sets it to 1.
    const int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "trolvan-command"));
    // Windows posts a menu's command once the menu has closed.
    linux_backend::PostWindowMessage(static_cast<Window*>(data), kMsgCommand,
                                     static_cast<uintptr_t>(command & 0xFFFF), 0);
}

// The resource is a flat list of items, each naming its popup by index. The list is walked once
// per popup, so items keep their table order within a menu. The label buffer can be reused because
// GTK copies the text.
GtkWidget* BuildMenuBar(Window* window, const MenuResource& menu) {
    GtkWidget* bar = gtk_menu_bar_new();
    char label[128];
    for (int popup = 0; popup < menu.popupCount; ++popup) {
        ToGtkMnemonic(menu.popups[popup], label, sizeof(label));
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(label);
        GtkWidget* items = gtk_menu_new();
        for (int i = 0; i < menu.itemCount; ++i) {
            const MenuItemResource& resource = menu.items[i];
            if (resource.popup != popup) {
                continue;
            }
            GtkWidget* item = nullptr;
            // An item without text is a separator. It gets no command and no handler, so it can
            // never post anything.
            if (!resource.text) {
                item = gtk_separator_menu_item_new();
            } else {
                ToGtkMnemonic(resource.text, label, sizeof(label));
                item = gtk_menu_item_new_with_mnemonic(label);
                g_object_set_data(G_OBJECT(item), "trolvan-command",
                                  GINT_TO_POINTER(resource.command));
                g_signal_connect(item, "activate", G_CALLBACK(OnMenuItem), window);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(items), item);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    return bar;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    Window* window = static_cast<Window*>(data);
    // A draw signal can arrive for a window that is no longer live; its procedure must not be
    // called then.
    if (!linux_backend::IsLiveWindow(window)) {
        return FALSE;
    }
    // The class background, the system's window colour, is erased before every paint.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    // The context lives on the stack and borrows GTK's cairo context, so what BeginPaint returns
    // here is valid only until the paint message has been handled.
    PaintContext paint{window, cr};
    // The previous paint is put back afterwards, so a paint nested inside another does not leave
    // the outer one without its context.
    PaintContext* outer = currentPaint;
    currentPaint = &paint;
    ++paintCount;
    SendWindowMessage(window, kMsgPaint, 0, 0);
    currentPaint = outer;
    return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // The procedure decides; by default it destroys the window.
    SendWindowMessage(static_cast<Window*>(data), kMsgClose, 0, 0);
    // TRUE keeps GTK from destroying the toplevel by itself, so a procedure that ignores the close
    // message keeps its window.
    return TRUE;
}

void SetWindowIcons(GtkWindow* window) {
    GList* icons = nullptr;
    char path[kPathCapacity];
    const int ids[] = {kIconLarge, kIconSmall};
    for (int id : ids) {
        // An icon whose path cannot be made or whose file cannot be loaded is left out; the window
        // then uses the remaining one, or none.
        if (!MakeIconPath(path, id)) {
            continue;
        }
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(path, nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    if (icons) {
        gtk_window_set_icon_list(window, icons);
        // The window takes its own references to the icons, so the list and the references made by
        // loading are released here.
        g_list_free_full(icons, g_object_unref);
    }
}

} // namespace

namespace linux_backend {

// Takes the GTK side away from a launcher window. The handlers go first, so that no signal sent
// during the destruction reaches the window, and the pointers are cleared before the widgets they
// name disappear. Destroying the toplevel also destroys the menu bar and the drawing area inside
// it.
void DestroyLauncherWidgets(Window* window) {
    GtkWidget* top = window->gtkWindow;
    g_signal_handlers_disconnect_matched(top, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, window);
    g_signal_handlers_disconnect_matched(window->drawingArea, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, window);
    window->gtkWindow = nullptr;
    window->drawingArea = nullptr;
    gtk_widget_destroy(top);
}

} // namespace linux_backend

bool RegisterLauncherClass(const char* className, WindowProcFn procedure) {
    return linux_backend::RegisterClass(className, WindowKind::Launcher, procedure);
}

Window* CreateLauncherWindow(const char* className, const char* title, int outerWidth,
                             int outerHeight) {
    // Without a display no widget can be made, so this is checked before a window object is
    // created that would have to be taken back.
    if (!gdk_display_get_default()) {
        return nullptr;
    }
    Window* window = linux_backend::CreateWindowOfClass(className, WindowKind::Launcher);
    if (!window) {
        return nullptr;
    }
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(top), title ? title : "");
    // A window that cannot be resized takes the size its content requests, so the size request
    // below is what fixes its size.
    gtk_window_set_resizable(GTK_WINDOW(top), FALSE);
    // The whole window, menu bar included, has the outer size; the client area is smaller.
    gtk_widget_set_size_request(top, outerWidth, outerHeight);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* area = gtk_drawing_area_new();
    // A drawing area does not receive pointer motion unless it asks for it; without this the
    // motion handler below would stay silent.
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK);
    gtk_box_pack_start(GTK_BOX(box), BuildMenuBar(window, kLauncherMenu), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(top), box);
    SetWindowIcons(GTK_WINDOW(top));

    // The pointers are set and the handlers connected before the window is shown, so the first map
    // and draw signals already find everything in place.
    window->gtkWindow = top;
    window->drawingArea = area;
    g_signal_connect(top, "key-press-event", G_CALLBACK(linux_backend::OnLauncherKey), window);
    g_signal_connect(top, "key-release-event", G_CALLBACK(linux_backend::OnLauncherKey), window);
    g_signal_connect(top, "delete-event", G_CALLBACK(OnDelete), window);
    g_signal_connect(top, "map-event", G_CALLBACK(linux_backend::TakeFocusWhenMapped), nullptr);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), window);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(linux_backend::OnLauncherMotion),
                     window);
    gtk_widget_show_all(top); // the class's windows are created visible
    return window;
}

void UpdateWindow(Window* window) {
    if (!linux_backend::IsLiveWindow(window)) {
        return;
    }
    const unsigned before = paintCount;
    if (window->drawingArea && gtk_widget_get_mapped(window->drawingArea)) {
        // Queueing only marks the area as stale. Processing the updates right after it runs OnDraw
        // before this function returns, instead of when the main loop is next idle.
        gtk_widget_queue_draw(window->drawingArea);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gtk_widget_get_window(window->drawingArea), TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (paintCount == before) {
        // Not on screen yet: the paint still happens now, and GTK draws again when the
        // window appears.
        blankPaint.window = window;
        PaintContext* outer = currentPaint;
        // With the blank paint as the current one, BeginPaint returns a context without a cairo
        // context, and StretchTitlePicture then draws nothing. The procedure still runs its whole
        // paint code.
        currentPaint = &blankPaint;
        SendWindowMessage(window, kMsgPaint, 0, 0);
        currentPaint = outer;
    }
}

// Inside a paint message this gives the context of that paint. Outside one, or for another window,
// it gives the shared blank context, which the next such call overwrites. The result is never
// null.
PaintContext* BeginPaint(Window* window) {
    if (currentPaint && currentPaint->window == window) {
        return currentPaint;
    }
    blankPaint = PaintContext{window, nullptr};
    return &blankPaint;
}

// Nothing to release: a context belongs either to OnDraw's stack frame or to the static blank
// paint.
void EndPaint(Window*, PaintContext*) {}

// Takes rows of three bytes per pixel, red first, top row first and without padding. The pixels
// are copied, so the caller's buffer is not needed afterwards.
TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo reports failure through the status of a surface object, not through a null pointer,
    // and that object must be released too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo requires a flush before its pixels are touched directly and a mark as dirty after the
    // change; otherwise it may work with old contents.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const uint8_t* in = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // Each pixel is one 32-bit word with red in bits 16 to 23, green in 8 to 15 and blue
            // in 0 to 7. The bytes 255, 128, 0 become 0xFF8000. Writing whole words keeps this
            // right in either byte order.
            row[x] = (static_cast<uint32_t>(in[3 * x]) << 16) |
                     (static_cast<uint32_t>(in[3 * x + 1]) << 8) | in[3 * x + 2];
        }
    }
    cairo_surface_mark_dirty(surface);
    TitlePicture* picture = new TitlePicture;
    picture->surface = surface;
    return picture;
}

void StretchTitlePicture(PaintContext* paint, TitlePicture* picture, int srcWidth, int srcHeight,
                         int dstWidth, int dstHeight) {
    if (!paint || !paint->cr || !picture || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0) {
        return;
    }
    cairo_t* cr = paint->cr;
    // The clips and the scale below change the shared context, so they are undone at the end;
    // later drawing in the same paint would otherwise be stretched and cut.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, dstWidth, dstHeight);
    cairo_clip(cr);
    // The destination is clipped in window units before scaling, the source in picture units after
    // it. A 320 x 200 source on 640 x 400 gives a factor of 2 both ways. The checks above rule out
    // division by zero.
    cairo_scale(cr, static_cast<double>(dstWidth) / srcWidth,
                static_cast<double>(dstHeight) / srcHeight);
    cairo_rectangle(cr, 0, 0, srcWidth, srcHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, picture->surface, 0, 0);
    // A plain copy: every destination pixel takes one source pixel, no smoothing.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void OpenDocument(Window* owner, const char* path) {
    if (!path || !gdk_display_get_default()) {
        return;
    }
    // Only an absolute path can be turned into a URI; a relative one gives null and nothing is
    // opened.
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) {
        return;
    }
    GtkWindow* parent = nullptr;
    // The owner only serves as the parent for whatever GTK shows. A dead or missing one is no
    // obstacle: the parent then stays null.
    if (linux_backend::IsLiveWindow(owner) && owner->gtkWindow) {
        parent = GTK_WINDOW(owner->gtkWindow);
    }
    GError* error = nullptr;
    // The handler is started, not waited for; a failure is not reported.
    gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &error);
    if (error) {
        g_error_free(error);
    }
    g_free(uri);
}

} // namespace plat
