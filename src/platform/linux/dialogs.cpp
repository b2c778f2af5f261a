// Modal dialogs on GTK, built from the game's dialog tables: every control at its place in
// dialog units, with the keyboard of a Windows dialog (Tab order, Enter for the default
// button, Escape for Cancel, mnemonic letters with or without Alt).
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "core/media.h"
#include "resources/resources.h"
#include "platform/linux/module.h"

namespace plat {

namespace {

// BuildDialog stops adding controls at this count, so later entries of a longer dialog table get
// no widget and FindControl does not see them.
constexpr int kMaxControls = 32;
constexpr int kIconSize = 32; // a static icon shows the icon at its own size, as on Windows

// One row of the dialog's control table, filled by BuildDialog. The widget pointer is borrowed:
// the GTK container that holds the widget owns it. The group partner is different, because this
// row holds a reference that DestroyDialog must release.
struct DialogControl {
    int id = 0;
    ControlKind kind = ControlKind::StaticText;
    uint32_t flags = 0;
    GtkWidget* widget = nullptr;
    GtkWidget* groupPartner = nullptr; // radio buttons: the hidden other member of its group
    uint32_t mnemonic = 0;             // lower-case letter after '&', 0 for none
};

} // namespace

// State of one running dialog. It lives on the stack of RunModalDialog, and the GTK signal
// handlers hold its raw address, so it must stay in place until DestroyDialog has disconnected
// them. The controls sit in a fixed array, so pointers from FindControl remain valid while the
// dialog runs.
struct Dialog {
    const DialogResource* resource = nullptr;
    DialogHandlerFn handler = nullptr;
    GtkWidget* toplevel = nullptr;
    DialogControl controls[kMaxControls];
    int controlCount = 0;
    // Set once by EndDialog. It stops the modal loop and blocks further commands, but the widgets
    // stay alive until the loop has been left.
    bool ended = false;
    DialogResult result;
    // A depth rather than a flag, so that nested changes keep commands off until the outermost one
    // has finished.
    int quietDepth = 0; // changes made by the program send no commands
    linux_backend::DialogBaseUnits base;
};

namespace {

// The 52 letters whose measured width gives the average character width. BaseUnitsFromFont divides
// by 26 with this length in mind, so the two must change together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton;
}

bool IsButton(ControlKind kind) {
    return IsPushButton(kind) || kind == ControlKind::AutoCheckBox ||
           kind == ControlKind::AutoRadioButton;
}

// Windows' "&Cancel" to GTK's "_Cancel"; also returns the mnemonic letter.
uint32_t ConvertMnemonic(const char* text, char* out, size_t capacity, bool prefix) {
    // With prefix on, "&Save && quit_now" becomes "_Save & quit__now" and the result is 's'. If
    // several letters are marked, the last one is returned.
    uint32_t mnemonic = 0;
    size_t n = 0;
    // One step can write two characters, and the terminator needs a third place. With a capacity
    // of 256 the last step starts at n = 253 at the latest, fills up to 254 and leaves 255 for the
    // zero. Longer text is cut off.
    for (const char* p = text; *p != '\0' && n + 2 < capacity; ++p) {
        if (prefix && *p == '&') {
            // A doubled ampersand stands for a literal one, so the second is skipped here. A
            // single ampersand at the very end of the text matches neither branch and is dropped.
            if (p[1] == '&') {
                out[n++] = '&';
                ++p;
            } else if (p[1] != '\0') {
                // Just the marker is written here. The letter itself is copied by the next pass of
                // the loop, in its original case.
                out[n++] = '_';
                mnemonic = static_cast<uint32_t>(g_ascii_tolower(p[1]));
            }
        } else if (prefix && *p == '_') {
            // GTK reads a single underscore as a mnemonic marker, so a literal one has to be
            // doubled.
            out[n++] = '_';
            out[n++] = '_';
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return mnemonic;
}

// Returns the first control with this id, so of two controls that share an id the later one cannot
// be reached by it. After DestroyDialog the count is zero and the search finds nothing.
DialogControl* FindControl(Dialog* dialog, int id) {
    if (!dialog) {
        return nullptr;
    }
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (dialog->controls[i].id == id && dialog->controls[i].widget) {
            return &dialog->controls[i];
        }
    }
    return nullptr;
}

// Clicks, keys and the close box reach the game's handler through here. The handler runs
// synchronously and may call EndDialog, so callers must be ready for the dialog to have ended when
// this returns.
void SendCommand(Dialog* dialog, int id) {
    if (dialog->ended) {
        return;
    }
    dialog->handler(dialog, DialogEventKind::Command, id);
}

void OnControlClicked(GtkButton* button, gpointer data) {
    Dialog* dialog = static_cast<Dialog*>(data);
    // GTK emits "clicked" for a toggle button changed from code too. Without this test,
    // CheckDialogButton called from a handler would send that handler a new command.
    if (dialog->quietDepth > 0) {
        return;
    }
    // A check box or radio button has already changed its state, as Windows' automatic
    // buttons do before they notify.
    const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "trolvan-control"));
    SendCommand(dialog, id);
}

// Returns the index in the control table, or -1 when no control of the table has the focus. The
// toplevel must exist.
int FocusedControlIndex(Dialog* dialog) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->toplevel));
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (dialog->controls[i].widget && dialog->controls[i].widget == focus) {
            return i;
        }
    }
    return -1;
}

// As Windows' buttons do, a radio button is a Tab stop while it is checked.
bool IsTabStop(const DialogControl& control) {
    if (control.flags & kControlTabStop) {
        return true;
    }
    // A checked radio button counts even without the tab stop flag, so Tab can land on the current
    // choice of a set of radio buttons.
    return control.kind == ControlKind::AutoRadioButton && control.widget &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control.widget));
}

// Walks the table in its own order, which makes the table order the Tab order, and wraps around at
// both ends. The starting control is tried last, so a lone tab stop keeps the focus. An empty
// table skips the loop and with it the division by zero.
void MoveFocus(Dialog* dialog, bool forward) {
    const int count = dialog->controlCount;
    const int start = FocusedControlIndex(dialog);
    for (int step = 1; step <= count; ++step) {
        // Adding twice the count keeps the sum from going negative before the remainder is taken.
        // With 5 controls, going back one from index 0 gives (0 - 1 + 10) % 5 = 4. Without a
        // focus, forward starts from -1 and reaches 0 first, while backward starts from 0 and
        // reaches 4 first.
        const int i =
            ((start < 0 ? (forward ? -1 : 0) : start) + (forward ? step : -step) + 2 * count) %
            count;
        if (IsTabStop(dialog->controls[i])) {
            gtk_widget_grab_focus(dialog->controls[i].widget);
            return;
        }
    }
}

void PressEnter(Dialog* dialog) {
    const int focused = FocusedControlIndex(dialog);
    // A push button that has the focus is the default button while it has it.
    if (focused >= 0 && IsPushButton(dialog->controls[focused].kind)) {
        SendCommand(dialog, dialog->controls[focused].id);
        return;
    }
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (dialog->controls[i].kind == ControlKind::DefaultPushButton) {
            SendCommand(dialog, dialog->controls[i].id);
            return;
        }
    }
    // A dialog without a default button still reports OK, whether or not a control with that id
    // exists. The handler decides what it means.
    SendCommand(dialog, kDialogOk);
}

// Connected to the toplevel, this runs before GTK passes the key to the focused widget. TRUE
// swallows the key; FALSE lets GTK go on, which is how letters reach an edit field and Space
// presses the focused button.
gboolean OnDialogKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    Dialog* dialog = static_cast<Dialog*>(data);
    // Drops Caps Lock, Num Lock and the mouse button bits, leaving the modifiers that matter for
    // shortcuts.
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        if (state & GDK_CONTROL_MASK) {
            return FALSE;
        }
        // Shift+Tab can arrive as a key value of its own, ISO_Left_Tab, or as Tab with the Shift
        // bit, so both are taken as backward.
        MoveFocus(dialog, event->keyval != GDK_KEY_ISO_Left_Tab && !(state & GDK_SHIFT_MASK));
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        PressEnter(dialog);
        return TRUE;
    case GDK_KEY_Escape:
        SendCommand(dialog, kDialogCancel);
        return TRUE;
    default:
        break;
    }
    // Control combinations stay with GTK, so that copy and paste work in an edit field and Ctrl
    // with a letter does not press a button.
    if (state & GDK_CONTROL_MASK) {
        return FALSE;
    }
    // An edit field takes its letters; mnemonics then need Alt, as in a Windows dialog.
    const int focused = FocusedControlIndex(dialog);
    if (focused >= 0 && dialog->controls[focused].kind == ControlKind::EditText &&
        !(state & GDK_MOD1_MASK)) {
        return FALSE;
    }
    // Mnemonics answer with Alt and, as in a Windows dialog, without it.
    const guint32 letter = gdk_keyval_to_unicode(gdk_keyval_to_lower(event->keyval));
    // Keys without a character, such as the arrows, give 0. This is also the value of a control
    // without a mnemonic, so going on would press the first such button.
    if (letter == 0) {
        return FALSE;
    }
    for (int i = 0; i < dialog->controlCount; ++i) {
        DialogControl& control = dialog->controls[i];
        // When two buttons share a letter, the first in the table wins.
        if (control.mnemonic == letter && IsButton(control.kind)) {
            // Check boxes and radio buttons take the focus along with the click. A push button is
            // clicked without moving it, so the focus stays where the user was working.
            if (!IsPushButton(control.kind)) {
                gtk_widget_grab_focus(control.widget);
            }
            // Goes through the same "clicked" signal as the mouse, so a toggle changes its state
            // first and OnControlClicked then sends the command.
            gtk_button_clicked(GTK_BUTTON(control.widget));
            return TRUE;
        }
    }
    return FALSE;
}

gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer data) {
    SendCommand(static_cast<Dialog*>(data), kDialogCancel); // the close box
    // TRUE keeps GTK from destroying the window itself. The handler decides whether to end the
    // dialog, and DestroyDialog needs the toplevel to be alive afterwards.
    return TRUE;
}

// "MS Shell Dlg" and "System" are Windows' names: fontconfig maps them (to a sans font here).
void DialogFont(const DialogResource& resource, char* css, size_t cssCapacity, char* pango,
                size_t pangoCapacity) {
    // The style sheet draws the text and the Pango string measures it, so both must name the same
    // face and size, or the controls would be laid out for another font. The rules hang on the
    // dialog's class because the provider is installed for the whole screen. The small paddings
    // and minimum sizes let buttons shrink to the sizes in the table.
    std::snprintf(css, cssCapacity,
                  ".trolvan-dialog, .trolvan-dialog * { font-family: \"%s\", sans-serif; "
                  "font-size: %dpt; }\n"
                  ".trolvan-dialog button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
                  ".trolvan-dialog checkbutton, .trolvan-dialog radiobutton { padding: 0; "
                  "min-height: 0; }\n"
                  ".trolvan-dialog check, .trolvan-dialog radio { min-width: 12px; "
                  "min-height: 12px; margin: 0 4px 0 0; padding: 0; }\n",
                  resource.fontFace, resource.fontPoints);
    std::snprintf(pango, pangoCapacity, "%s, sans %d", resource.fontFace, resource.fontPoints);
}

// Measures the dialog font on the given widget and returns the pixel sizes behind the dialog
// units. The font is set on the layout explicitly, so the result does not depend on the widget's
// own style.
linux_backend::DialogBaseUnits MeasureBaseUnits(GtkWidget* widget, const char* fontName) {
    PangoFontDescription* font = pango_font_description_from_string(fontName);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, kAlphabet);
    pango_layout_set_font_description(layout, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    PangoFontMetrics* metrics =
        pango_context_get_metrics(pango_layout_get_context(layout), font, nullptr);
    const int ascent = pango_font_metrics_get_ascent(metrics);
    const int descent = pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    g_object_unref(layout);
    pango_font_description_free(font);
    // The cell height (ascent + descent), rounded up to whole pixels like tmHeight.
    const int fontHeight = (ascent + descent + PANGO_SCALE - 1) / PANGO_SCALE;
    // If the metrics give no height, the pixel height of the laid out alphabet stands in for it,
    // so that vertical positions do not all collapse to 0.
    return linux_backend::BaseUnitsFromFont(width, fontHeight > 0 ? fontHeight : height);
}

// Creates the widget for one table entry, not yet placed or connected. As side results it stores
// the mnemonic of a button and the partner of a radio button in the control, where OnDialogKey,
// CheckDialogButton and DestroyDialog look for them.
GtkWidget* MakeControlWidget(Dialog* dialog, const ControlResource& resource,
                             DialogControl& control) {
    char label[256];
    const char* text = resource.text ? resource.text : "";
    switch (resource.kind) {
    case ControlKind::StaticIcon: {
        char path[kPathCapacity];
        GdkPixbuf* icon =
            MakeIconPath(path, resource.iconId)
                ? gdk_pixbuf_new_from_file_at_size(path, kIconSize, kIconSize, nullptr)
                : nullptr;
        // A missing or unreadable icon file gives an empty image, so the control still exists and
        // can be found by its id.
        GtkWidget* image = icon ? gtk_image_new_from_pixbuf(icon) : gtk_image_new();
        if (icon) {
            // The image holds its own reference, so the one from loading is given up here.
            g_object_unref(icon);
        }
        return image;
    }
    case ControlKind::StaticText:
    case ControlKind::StaticTextNoPrefix: {
        const bool prefix = resource.kind == ControlKind::StaticText;
        ConvertMnemonic(text, label, sizeof(label), prefix);
        // The variant without prefix shows the resource text unchanged, so ampersands and
        // underscores appear as written.
        GtkWidget* widget = prefix ? gtk_label_new_with_mnemonic(label) : gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
        return widget;
    }
    case ControlKind::GroupBox:
        ConvertMnemonic(text, label, sizeof(label), true);
        return gtk_frame_new(label);
    case ControlKind::StaticPicture:
        return gtk_image_new();
    case ControlKind::EditText:
        return gtk_entry_new();
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
        control.mnemonic = ConvertMnemonic(text, label, sizeof(label), true);
        return gtk_button_new_with_mnemonic(label);
    case ControlKind::AutoCheckBox:
        control.mnemonic = ConvertMnemonic(text, label, sizeof(label), true);
        return gtk_check_button_new_with_mnemonic(label);
    case ControlKind::AutoRadioButton: {
        control.mnemonic = ConvertMnemonic(text, label, sizeof(label), true);
        // Each radio button starts its own group, so nothing unchecks it but the program. A
        // GTK radio button never unchecks itself alone in a group: it gets a hidden partner,
        // which takes the check when the program clears it.
        GtkWidget* partner = gtk_radio_button_new(nullptr);
        // A new widget has a floating reference that a container would normally take over. The
        // partner is not put into a container, so the dialog takes the reference itself and gives
        // it back in DestroyDialog.
        g_object_ref_sink(partner);
        control.groupPartner = partner;
        // The partner was created first in the group and holds the check, so the visible button
        // starts unchecked.
        return gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(partner), label);
    }
    }
    (void)dialog;
    return gtk_label_new("");
}

// Gives the screen position from which the dialog's own coordinates count. The GTK drawing area
// comes first and the SDL window second; with neither, the origin stays at the top left of the
// screen.
void OwnerClientOrigin(Window* owner, int& x, int& y) {
    x = 0;
    y = 0;
    if (!owner) {
        return;
    }
    // The drawing area has a GDK window only once it is realized, and without one there is no
    // origin to ask for.
    if (owner->drawingArea && gtk_widget_get_window(owner->drawingArea)) {
        gdk_window_get_origin(gtk_widget_get_window(owner->drawingArea), &x, &y);
    } else if (owner->sdlWindow) {
        SDL_GetWindowPosition(owner->sdlWindow, &x, &y);
    }
}

// Creates the window and its controls but does not show them, so the handler can still change them
// at Init. The base units must be known before the layout, since sizes and positions are computed
// from them.
void BuildDialog(Dialog* dialog, Window* owner) {
    const DialogResource& resource = *dialog->resource;
    GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialog->toplevel = toplevel;
    gtk_window_set_title(GTK_WINDOW(toplevel), resource.caption ? resource.caption : "");
    gtk_window_set_resizable(GTK_WINDOW(toplevel), FALSE);
    // Modality keeps input from the application's other GTK windows while RunModalDialog runs its
    // loop.
    gtk_window_set_modal(GTK_WINDOW(toplevel), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(toplevel), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(toplevel), TRUE);
    if (owner && owner->gtkWindow) {
        gtk_window_set_transient_for(GTK_WINDOW(toplevel), GTK_WINDOW(owner->gtkWindow));
    }
    gtk_style_context_add_class(gtk_widget_get_style_context(toplevel), "trolvan-dialog");

    char pangoFont[160];
    char css[1024];
    DialogFont(resource, css, sizeof(css), pangoFont, sizeof(pangoFont));
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(toplevel),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Hands the creation reference of the provider to the toplevel, which drops it when it is
    // finalized. The screen holds a second reference until DestroyDialog removes the provider.
    g_object_set_data_full(G_OBJECT(toplevel), "trolvan-css", provider, g_object_unref);

    dialog->base = MeasureBaseUnits(toplevel, pangoFont);
    const linux_backend::DialogBaseUnits base = dialog->base;

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, linux_backend::DialogUnitsToPixelsX(resource.width, base),
                                linux_backend::DialogUnitsToPixelsY(resource.height, base));
    gtk_container_add(GTK_CONTAINER(toplevel), fixed);

    for (int i = 0; i < resource.controlCount && dialog->controlCount < kMaxControls; ++i) {
        const ControlResource& source = resource.controls[i];
        // Filled in place rather than copied in, so that what MakeControlWidget stores in the
        // control is kept. The count grows first, which is why the widget pointer is tested
        // wherever the table is searched.
        DialogControl& control = dialog->controls[dialog->controlCount++];
        control.id = source.id;
        control.kind = source.kind;
        control.flags = source.flags;
        GtkWidget* widget = MakeControlWidget(dialog, source, control);
        control.widget = widget;
        int width = linux_backend::DialogUnitsToPixelsX(source.width, base);
        int height = linux_backend::DialogUnitsToPixelsY(source.height, base);
        if (source.kind == ControlKind::StaticIcon) {
            width = height = kIconSize;
        }
        if (source.kind == ControlKind::StaticPicture) {
            width = height = -1; // as on Windows, the picture's own size
        }
        gtk_widget_set_size_request(widget, width, height);
        gtk_fixed_put(GTK_FIXED(fixed), widget, linux_backend::DialogUnitsToPixelsX(source.x, base),
                      linux_backend::DialogUnitsToPixelsY(source.y, base));
        if (IsButton(source.kind)) {
            // The id travels with the widget, so one click handler can serve all the buttons.
            g_object_set_data(G_OBJECT(widget), "trolvan-control", GINT_TO_POINTER(source.id));
            g_signal_connect(widget, "clicked", G_CALLBACK(OnControlClicked), dialog);
            gtk_widget_set_can_focus(widget, TRUE);
        } else {
            // Among the controls that are not buttons, the edit field alone can take the keyboard;
            // labels, frames and images would otherwise be able to catch the focus.
            gtk_widget_set_can_focus(widget, source.kind == ControlKind::EditText);
        }
        if (source.kind == ControlKind::DefaultPushButton) {
            // GTK accepts a widget as the window's default only if it can be one, so this has to
            // come first.
            gtk_widget_set_can_default(widget, TRUE);
            gtk_window_set_default(GTK_WINDOW(toplevel), widget);
        }
    }

    int originX = 0;
    int originY = 0;
    OwnerClientOrigin(owner, originX, originY);
    gtk_window_move(GTK_WINDOW(toplevel),
                    originX + linux_backend::DialogUnitsToPixelsX(resource.x, base),
                    originY + linux_backend::DialogUnitsToPixelsY(resource.y, base));

    g_signal_connect(toplevel, "key-press-event", G_CALLBACK(OnDialogKey), dialog);
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(OnDialogDelete), dialog);
    g_signal_connect(toplevel, "map-event", G_CALLBACK(linux_backend::TakeFocusWhenMapped),
                     nullptr);
}

// Takes down what BuildDialog made. The handlers go first, because they carry the address of the
// dialog and destroying widgets can emit signals.
void DestroyDialog(Dialog* dialog) {
    GtkWidget* toplevel = dialog->toplevel;
    g_signal_handlers_disconnect_matched(toplevel, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         dialog);
    GtkCssProvider* provider =
        static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(toplevel), "trolvan-css"));
    if (provider) {
        // The provider was added to the screen, not to the window, so destroying the window would
        // not remove it and a style sheet would stay behind after each dialog. The toplevel must
        // still exist here to name its screen.
        gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(toplevel),
                                                     GTK_STYLE_PROVIDER(provider));
    }
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (dialog->controls[i].widget) {
            g_signal_handlers_disconnect_matched(dialog->controls[i].widget, G_SIGNAL_MATCH_DATA, 0,
                                                 0, nullptr, nullptr, dialog);
        }
    }
    // Destroys the contained controls as well. The partners are outside the window and are dealt
    // with below.
    gtk_widget_destroy(toplevel);
    for (int i = 0; i < dialog->controlCount; ++i) {
        if (dialog->controls[i].groupPartner) {
            gtk_widget_destroy(dialog->controls[i].groupPartner);
            // Releases the reference taken in MakeControlWidget; destroying a widget does not do
            // that by itself.
            g_object_unref(dialog->controls[i].groupPartner);
        }
    }
    dialog->toplevel = nullptr;
    dialog->controlCount = 0;
}

// Returns the keyboard to the owner once the dialog's window is gone. An owner with a GTK window
// is served through GTK, otherwise through its SDL window.
void GiveFocusBack(Window* owner) {
    if (!owner) {
        return;
    }
    if (owner->gtkWindow) {
        gtk_window_present(GTK_WINDOW(owner->gtkWindow));
    } else if (owner->sdlWindow) {
        SDL_RaiseWindow(owner->sdlWindow);
        SDL_SetWindowInputFocus(owner->sdlWindow);
    }
}

} // namespace

namespace linux_backend {

int TakeFocusWhenMapped(_GtkWidget* widget, _GdkEventAny*, void*) {
    // Without a window manager nobody else gives a new window the keyboard.
    gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
    // FALSE lets other handlers of the map event run too.
    return FALSE;
}

// Computes a * b / c, rounded to the nearest whole number with halves away from zero. The product
// is taken in 64 bits, so it cannot overflow before the division.
int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1; // Windows' answer to a division by zero
    }
    const int64_t product = static_cast<int64_t>(a) * b;
    // Widening before the sign change matters for the smallest int, whose negation does not fit in
    // an int.
    const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounding is done on the magnitude and the sign is put back at the end, so both signs round
    // alike. For 7 * 6 / 4 this gives (42 + 2) / 4 = 11, and for -7 * 6 / 4 it gives -11.
    const int64_t magnitude = (product < 0 ? -product : product) + half;
    const int64_t quotient = magnitude / (c < 0 ? -static_cast<int64_t>(c) : c);
    return static_cast<int>(negative ? -quotient : quotient);
}

DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int fontHeight) {
    // The average width of the 52 letters, rounded: Windows' (cx / 26 + 1) / 2.
    DialogBaseUnits base;
    // An alphabet 312 pixels wide gives 312 / 26 = 12 and (12 + 1) / 2 = 6, the exact average. At
    // 338 pixels the average is 6.5 and the result (13 + 1) / 2 = 7.
    base.x = (alphabetWidth / 26 + 1) / 2;
    base.y = fontHeight;
    return base;
}

// A horizontal unit is a quarter of the average character width: with base.x = 6, 50 units are 300
// / 4 = 75 pixels.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base) {
    return MulDiv(units, base.x, 4);
}

// A vertical unit is an eighth of the character height: with base.y = 13, 14 units are 182 / 8 =
// 22.75, rounded to 23 pixels.
int DialogUnitsToPixelsY(int units, DialogBaseUnits base) {
    return MulDiv(units, base.y, 8);
}

_GtkWidget* DialogToplevel(Dialog* dialog) {
    return dialog ? dialog->toplevel : nullptr;
}

_GtkWidget* DialogControlWidget(Dialog* dialog, int controlId) {
    DialogControl* control = FindControl(dialog, controlId);
    return control ? control->widget : nullptr;
}

int DialogFocusedControlId(Dialog* dialog) {
    // The toplevel is null after DestroyDialog, and FocusedControlIndex would use it unchecked.
    const int index = dialog && dialog->toplevel ? FocusedControlIndex(dialog) : -1;
    return index >= 0 ? dialog->controls[index].id : 0;
}

DialogBaseUnits DialogUnitsOf(Dialog* dialog) {
    return dialog ? dialog->base : DialogBaseUnits{};
}

// Check boxes and radio buttons are both toggle buttons in GTK, so one test covers them. A missing
// control or one of another kind counts as unchecked.
bool IsDialogButtonChecked(Dialog* dialog, int controlId) {
    DialogControl* control = FindControl(dialog, controlId);
    return control && GTK_IS_TOGGLE_BUTTON(control->widget) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget));
}

} // namespace linux_backend

// Runs a dialog from start to finish: build, Init, show, loop, destroy, then focus back to the
// owner. It returns once the handler has called EndDialog, and the result is a copy that outlives
// the widgets. Without a resource, a handler or a display, it returns a default result and the
// handler is not called.
DialogResult RunModalDialog(int dialogId, Window* owner, DialogHandlerFn handler) {
    const DialogResource* resource = FindDialog(dialogId);
    if (!resource || !handler || !gdk_display_get_default()) {
        return DialogResult{};
    }
    Dialog dialog;
    dialog.resource = resource;
    dialog.handler = handler;
    BuildDialog(&dialog, owner);

    // Taken from the table before Init, and looked up again by id afterwards. Here the tab stop
    // flag alone counts, not a checked radio button as in IsTabStop.
    uintptr_t firstTabStop = 0;
    for (int i = 0; i < dialog.controlCount; ++i) {
        if (dialog.controls[i].flags & kControlTabStop) {
            firstTabStop = static_cast<uintptr_t>(dialog.controls[i].id);
            break;
        }
    }
    // Init comes before the window is shown, so texts, checks and hidden items are in place at the
    // first drawing. A handler that ends the dialog here keeps it from appearing at all.
    handler(&dialog, DialogEventKind::Init, 0);
    if (!dialog.ended) {
        gtk_widget_show_all(dialog.toplevel);
        // The focus starts on the first control of the Tab order.
        if (DialogControl* first = FindControl(&dialog, static_cast<int>(firstTabStop))) {
            gtk_widget_grab_focus(first->widget);
        }
        gtk_window_present(GTK_WINDOW(dialog.toplevel));
        // The game's loop stands still until the dialog ends: no frames are drawn.
        while (!dialog.ended) {
            // TRUE makes the call sleep until there is an event, so waiting costs no processor
            // time. The flag is tested between events, after the handler that called EndDialog has
            // returned.
            g_main_context_iteration(nullptr, TRUE);
        }
    }
    DestroyDialog(&dialog);
    GiveFocusBack(owner);
    return dialog.result;
}

// Marks the dialog as finished and takes the check states while the widgets still exist. It
// destroys nothing, because it is usually called from inside a widget's own signal. The first call
// decides the result; later ones are ignored.
void EndDialog(Dialog* dialog, int result) {
    if (!dialog || dialog->ended) {
        return;
    }
    dialog->ended = true;
    DialogResult& out = dialog->result;
    out.endedWith = result;
    for (int i = 0; i < dialog->controlCount; ++i) {
        const DialogControl& control = dialog->controls[i];
        const bool checkable = control.kind == ControlKind::AutoCheckBox ||
                               control.kind == ControlKind::AutoRadioButton;
        // Ids are stored in table order, and checked controls beyond the capacity of the result
        // are left out.
        if (checkable && out.checkedCount < DialogResult::kMaxChecked &&
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control.widget))) {
            out.checked[out.checkedCount++] = control.id;
        }
    }
}

void CheckDialogButton(Dialog* dialog, int controlId, bool checked) {
    DialogControl* control = FindControl(dialog, controlId);
    if (!control || !GTK_IS_TOGGLE_BUTTON(control->widget)) {
        return;
    }
    // Covers all three branches, since switching a toggle from code emits "clicked" just as the
    // user's click does.
    ++dialog->quietDepth;
    if (checked) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->widget), TRUE);
    } else if (control->groupPartner) {
        // Checking the hidden partner makes GTK uncheck the visible button, which GTK would refuse
        // to do directly for the checked member of a group.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->groupPartner), TRUE);
    } else {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->widget), FALSE);
    }
    --dialog->quietDepth;
}

void GetDialogItemText(Dialog* dialog, int controlId, char* text, size_t capacity) {
    DialogControl* control = FindControl(dialog, controlId);
    // With no room even for the terminator, nothing may be written. Otherwise the text is made
    // empty first, so the caller gets a valid string for a missing control or one that is not an
    // edit field. Longer text is cut to fit.
    if (capacity == 0) {
        return;
    }
    text[0] = '\0';
    if (control && GTK_IS_ENTRY(control->widget)) {
        std::snprintf(text, capacity, "%s", gtk_entry_get_text(GTK_ENTRY(control->widget)));
    }
}

// Serves edit fields, labels and buttons; a null text clears them. Other kinds of control are left
// as they are.
void SetDialogItemText(Dialog* dialog, int controlId, const char* text) {
    DialogControl* control = FindControl(dialog, controlId);
    if (!control) {
        return;
    }
    ++dialog->quietDepth;
    if (GTK_IS_ENTRY(control->widget)) {
        gtk_entry_set_text(GTK_ENTRY(control->widget), text ? text : "");
    } else if (GTK_IS_LABEL(control->widget)) {
        gtk_label_set_text(GTK_LABEL(control->widget), text ? text : "");
    } else if (GTK_IS_BUTTON(control->widget)) {
        gtk_button_set_label(GTK_BUTTON(control->widget), text ? text : "");
        // The new text is shown literally, so an underscore in it must not be taken as a mnemonic
        // marker.
        gtk_button_set_use_underline(GTK_BUTTON(control->widget), FALSE);
    }
    --dialog->quietDepth;
}

void EnableDialogItem(Dialog* dialog, int controlId, bool enabled) {
    if (DialogControl* control = FindControl(dialog, controlId)) {
        gtk_widget_set_sensitive(control->widget, enabled ? TRUE : FALSE);
    }
}

void ShowDialogItem(Dialog* dialog, int controlId, bool shown) {
    DialogControl* control = FindControl(dialog, controlId);
    if (!control) {
        return;
    }
    // Hidden before the dialog is first shown, it must stay hidden through show_all.
    gtk_widget_set_no_show_all(control->widget, shown ? FALSE : TRUE);
    if (shown) {
        gtk_widget_show(control->widget);
    } else {
        gtk_widget_hide(control->widget);
    }
}

// Copies the caller's pixels, so the buffer may be freed or reused after the call. The source is
// packed RGB, three bytes a pixel with no padding between rows. Null pixels or an empty size clear
// the picture.
void SetDialogItemPicture(Dialog* dialog, int controlId, const uint8_t* rgb, int width,
                          int height) {
    DialogControl* control = FindControl(dialog, controlId);
    if (!control || !GTK_IS_IMAGE(control->widget)) {
        return;
    }
    if (!rgb || width <= 0 || height <= 0) {
        gtk_image_clear(GTK_IMAGE(control->widget));
        return;
    }
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // If the memory for the copy cannot be had, the picture shown before stays.
    if (!picture) {
        return;
    }
    const int stride = gdk_pixbuf_get_rowstride(picture);
    guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < height; ++y) {
        // Rows are copied one by one because the pixbuf pads its rows: at a width of 5, the source
        // row has 15 bytes and the pixbuf row 16. Just the 15 are copied, as the last row of a
        // pixbuf need not have its padding.
        std::memcpy(pixels + static_cast<size_t>(y) * stride,
                    rgb + static_cast<size_t>(y) * width * 3, static_cast<size_t>(width) * 3);
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(control->widget), picture);
    // The image keeps its own reference, so the picture lives as long as it is shown.
    g_object_unref(picture);
}

} // namespace plat
