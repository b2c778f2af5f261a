// The event loop over GTK (the launcher, dialogs) and SDL (the game window), the launcher
// with the game's menu and picture, and the keys of GTK turned into the game's events.
#include <SDL.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <initializer_list>

#include "core/media.h"
#include "platform/linux/module.h"
#include "platform/system.h"
#include "resources/resources.h"

namespace plat {

// Runs the event loop that feeds window handlers from two toolkits, and owns the launcher window
// with its menu and painting. GTK signal handlers turn what they hear into Event values and queue
// them with Deliver; DispatchNextEvent hands the oldest to its window's handler and turns to SDL's
// queue when none waits. Painting is the exception: OnLauncherDraw calls the handler directly, and
// DrawTitlePicture works just during that call, through paintCairo. WaitForEvent sleeps until
// either toolkit has something. The queue, the launcher and paintCairo are shared without locks,
// so these functions belong on one thread.
struct TitlePicture {
    cairo_surface_t* surface = nullptr;
};

namespace {

// GTK's signals are heard inside GTK's own dispatch, where the game must not close the
// window that is being handled: their events wait here until the loop takes them.
constexpr int kPendingCapacity = 64;
// A ring: the oldest event is at pendingHead and the next free slot at (pendingHead +
// pendingCount) % 64. With head 62 and count 3 the events lie in slots 62, 63 and 0, and the next
// goes to slot 1.
Event pending[kPendingCapacity];
int pendingHead = 0;
int pendingCount = 0;

// The one launcher there can be; a non-null gtkWindow means it is open. Signal handlers hold its
// address, which stays the same from one opening to the next.
Window launcher;
cairo_t* paintCairo = nullptr; // the draw signal being handled

// The game's key code of a key that is not a letter or digit, by its unshifted keyval.
struct KeyvalCode {
    uint32_t keyval;
    uint32_t code;
};
// Searched by KeyCodeFromKeyval after letters, digits, pad digits and function keys have been
// handled by range. Several keyvals may share a code: left and right Shift, or the pad's arrows
// and the separate ones. ISO_Left_Tab is here because X layouts commonly report it for Shift+Tab.
const KeyvalCode kKeyvalCodes[] = {
    {GDK_KEY_BackSpace, kKeyBackspace},
    {GDK_KEY_Tab, kKeyTab},
    {GDK_KEY_ISO_Left_Tab, kKeyTab},
    {GDK_KEY_Return, kKeyEnter},
    {GDK_KEY_KP_Enter, kKeyEnter},
    {GDK_KEY_Shift_L, kKeyShift},
    {GDK_KEY_Shift_R, kKeyShift},
    {GDK_KEY_Control_L, kKeyControl},
    {GDK_KEY_Control_R, kKeyControl},
    {GDK_KEY_Alt_L, kKeyAlt},
    {GDK_KEY_Alt_R, kKeyAlt},
    {GDK_KEY_Meta_L, kKeyAlt},
    {GDK_KEY_Meta_R, kKeyAlt},
    {GDK_KEY_ISO_Level3_Shift, kKeyAlt},
    {GDK_KEY_Pause, kKeyPause},
    {GDK_KEY_Caps_Lock, kKeyCapsLock},
    {GDK_KEY_Escape, kKeyEscape},
    {GDK_KEY_space, kKeySpace},
    {GDK_KEY_Page_Up, kKeyPageUp},
    {GDK_KEY_Page_Down, kKeyPageDown},
    {GDK_KEY_End, kKeyEnd},
    {GDK_KEY_Home, kKeyHome},
    {GDK_KEY_Left, kKeyLeft},
    {GDK_KEY_Up, kKeyUp},
    {GDK_KEY_Right, kKeyRight},
    {GDK_KEY_Down, kKeyDown},
    {GDK_KEY_Print, kKeyPrintScreen},
    {GDK_KEY_Insert, kKeyInsert},
    {GDK_KEY_Delete, kKeyDelete},
    {GDK_KEY_Super_L, kKeySystemLeft},
    {GDK_KEY_Super_R, kKeySystemRight},
    {GDK_KEY_Menu, kKeyContextMenu},
    {GDK_KEY_KP_Multiply, kKeyPadMultiply},
    {GDK_KEY_KP_Add, kKeyPadAdd},
    {GDK_KEY_KP_Subtract, kKeyPadSubtract},
    {GDK_KEY_KP_Decimal, kKeyPadDecimal},
    {GDK_KEY_KP_Delete, kKeyDelete},
    {GDK_KEY_KP_Divide, kKeyPadDivide},
    {GDK_KEY_KP_Home, kKeyHome},
    {GDK_KEY_KP_End, kKeyEnd},
    {GDK_KEY_KP_Left, kKeyLeft},
    {GDK_KEY_KP_Up, kKeyUp},
    {GDK_KEY_KP_Right, kKeyRight},
    {GDK_KEY_KP_Down, kKeyDown},
    {GDK_KEY_KP_Page_Up, kKeyPageUp},
    {GDK_KEY_KP_Page_Down, kKeyPageDown},
    {GDK_KEY_KP_Insert, kKeyInsert},
    {GDK_KEY_Num_Lock, kKeyNumLock},
    {GDK_KEY_Scroll_Lock, kKeyScrollLock},
    {GDK_KEY_semicolon, kKeySemicolon},
    {GDK_KEY_equal, kKeyEquals},
    {GDK_KEY_comma, kKeyComma},
    {GDK_KEY_minus, kKeyMinus},
    {GDK_KEY_period, kKeyPeriod},
    {GDK_KEY_slash, kKeySlash},
    {GDK_KEY_grave, kKeyGrave},
    {GDK_KEY_bracketleft, kKeyLeftBracket},
    {GDK_KEY_backslash, kKeyBackslash},
    {GDK_KEY_bracketright, kKeyRightBracket},
    {GDK_KEY_apostrophe, kKeyApostrophe},
};

// Uses the keyval with the modifiers applied, so Shift changes the result; keys that type nothing
// give 0. EventFromKey compares this with the accelerators' characters.
uint32_t CharacterOfKeyEvent(const GdkEventKey* event) {
    const uint32_t character = gdk_keyval_to_unicode(event->keyval);
    if ((event->state & GDK_CONTROL_MASK) && character < 128 && g_ascii_isalpha(character)) {
        return character & 0x1F; // Ctrl+A is 1
    }
    return character;
}

uint32_t KeyCodeOfKeyEvent(const GdkEventKey* event) {
    // The key's own code does not change with Shift: look at the keyval of its first level.
    guint plain = event->keyval;
    // Translating the hardware key again with no modifiers, but in the same layout group, undoes
    // Shift: on a US layout Shift+1 arrives as the keyval of "!" and becomes that of "1". Press
    // and release thus give the same code even if Shift changes in between.
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    guint translated = 0;
    if (keymap && gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                                      static_cast<GdkModifierType>(0), event->group,
                                                      &translated, nullptr, nullptr, nullptr)) {
        plain = translated;
    }
    const uint32_t code = linux_backend::KeyCodeFromKeyval(plain);
    // If the unshifted keyval has no code, the keyval as reported gets a second chance; 0 from
    // both makes EventFromKey drop the key.
    return code != 0 ? code : linux_backend::KeyCodeFromKeyval(event->keyval);
}

// Serves both press and release, told apart by the event's type. EventFromKey decides whether the
// game hears of the key at all, and out is queued just when it says yes.
gboolean OnLauncherKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    linux_backend::KeyChange key;
    key.down = event->type == GDK_KEY_PRESS;
    key.code = KeyCodeOfKeyEvent(event);
    key.alt = (event->state & GDK_MOD1_MASK) != 0;
    key.character = CharacterOfKeyEvent(event);
    Event out;
    out.window = static_cast<Window*>(data);
    if (linux_backend::EventFromKey(key, &out)) {
        linux_backend::Deliver(out);
    }
    return FALSE; // GTK still opens the menu on Alt+F
}

gboolean OnLauncherMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    Event out;
    out.kind = EventKind::MouseMove;
    out.window = static_cast<Window*>(data);
    // Positions are relative to the drawing area, since the signal is connected there, and so do
    // not count the menu bar. Fractions are cut off: 10.9 becomes 10.
    out.x = static_cast<int32_t>(event->x);
    out.y = static_cast<int32_t>(event->y);
    linux_backend::Deliver(out);
    return FALSE;
}

gboolean OnLauncherFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    Event out;
    out.kind = EventKind::FocusLost;
    out.window = static_cast<Window*>(data);
    linux_backend::Deliver(out);
    return FALSE;
}

// Returning TRUE stops GTK's default answer, which is to destroy the toplevel. Otherwise
// launcher.gtkWindow would point at a destroyed widget before the queued Close event reached the
// game.
gboolean OnLauncherDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Event out;
    out.kind = EventKind::Close;
    out.window = static_cast<Window*>(data);
    linux_backend::Deliver(out);
    return TRUE; // the game closes it
}

// Paint cannot wait in the queue like the other events, because cr is valid just while this signal
// is handled. The handler is therefore called at once, and it must not close the launcher from
// here.
gboolean OnLauncherDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    Window* window = static_cast<Window*>(data);
    // The window's background colour, under whatever the game draws.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    if (window->handler) {
        Event out;
        out.kind = EventKind::Paint;
        out.window = window;
        paintCairo = cr;
        window->handler(out);
        // Cleared so that a DrawTitlePicture call outside a paint returns early and does not use a
        // dead context.
        paintCairo = nullptr;
    }
    return TRUE;
}

void OnMenuItem(GtkMenuItem* item, gpointer data) {
    Event out;
    out.kind = EventKind::Command;
    out.window = static_cast<Window*>(data);
    // BuildMenuBar stored the command number on the item itself, so one callback serves the whole
    // menu.
    out.command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "trolvan-command"));
    linux_backend::Deliver(out);
}

// "E&xit" -> "E_xit": the tables' mnemonic marks to GTK's; "&&" is a plain "&".
void ToGtkMnemonic(const char* text, char* out, size_t capacity) {
    size_t n = 0;
    // One step writes up to two characters, and the terminator needs a place too. With capacity
    // 128 the last step starts at n = 125 at the latest, fills 125 and 126, and leaves 127 for the
    // zero; longer text is cut.
    for (const char* p = text; *p != '\0' && n + 2 < capacity; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out[n++] = '&';
                ++p;
            } else {
                out[n++] = '_';
            }
        } else if (*p == '_') {
            // GTK reads a single underscore as a mnemonic mark, so a literal one is doubled: "a_b"
            // becomes "a__b".
            out[n++] = '_';
            out[n++] = '_';
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

// The returned bar has a floating reference, which the container takes over when the bar is
// packed. The label buffer can be reused for each entry because GTK copies the text.
GtkWidget* BuildMenuBar(Window* window, const MenuResource& menu) {
    GtkWidget* bar = gtk_menu_bar_new();
    char label[128];
    for (int popup = 0; popup < menu.popupCount; ++popup) {
        ToGtkMnemonic(menu.popups[popup], label, sizeof(label));
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(label);
        GtkWidget* items = gtk_menu_new();
        // The items of all popups lie in one flat table and name their popup by index, so each
        // popup scans the whole table and keeps its own in table order. An item without text is a
        // separator and gets no command.
        for (int i = 0; i < menu.itemCount; ++i) {
            const MenuItemResource& resource = menu.items[i];
            if (resource.popup != popup) {
                continue;
            }
            GtkWidget* item = nullptr;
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

// An icon whose path cannot be made or whose file does not load is left out; if none loads, the
// window's icon list is not touched.
void SetWindowIcons(GtkWindow* window) {
    GList* icons = nullptr;
    char path[kPathCapacity];
    for (int id : {kIconLarge, kIconSmall}) {
        if (!MakeIconPath(path, id)) {
            continue;
        }
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(path, nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    if (icons) {
        gtk_window_set_icon_list(window, icons);
        // The window takes its own references to the pixbufs, so the list and the references made
        // here are released.
        g_list_free_full(icons, g_object_unref);
    }
}

bool TakePending(Event* out) {
    if (pendingCount == 0) {
        return false;
    }
    *out = pending[pendingHead];
    // The head wraps at the end of the array: after slot 63 comes slot 0.
    pendingHead = (pendingHead + 1) % kPendingCapacity;
    --pendingCount;
    return true;
}

// Blocks in poll(2) on GTK's descriptors (GDK's X connection among them) and SDL's X
// connection until one is readable or timeoutMs passes; GTK's ready sources are dispatched.
void PollEventSources(int timeoutMs) {
    constexpr int kMaxFds = 64;
    // The extra record is room for SDL's descriptor even when GTK's own fill all 64.
    GPollFD fds[kMaxFds + 1];
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        // Another thread owns the context, so its descriptors cannot be polled here. Sleeping at
        // most 1 ms keeps the caller's loop from spinning while it tries again.
        poll(nullptr, 0, timeoutMs < 0 || timeoutMs > 1 ? 1 : timeoutMs);
        return;
    }
    gint maxPriority = 0;
    gint gtkTimeout = -1;
    g_main_context_prepare(context, &maxPriority);
    // The query returns the number of records it needs, which may be more than it was given room
    // for; hence the cap that follows.
    int count = g_main_context_query(context, maxPriority, &gtkTimeout, fds, kMaxFds);
    if (count > kMaxFds) {
        count = kMaxFds;
        gtkTimeout = 0; // cannot watch them all: look again soon
    }
    int wait = timeoutMs;
    // A negative timeout means no limit on either side, so the shorter of the real limits wins:
    // 100 from the caller and 16 from GTK give 16, and -1 with 16 also gives 16.
    if (gtkTimeout >= 0 && (wait < 0 || gtkTimeout < wait)) {
        wait = gtkTimeout;
    }
    int total = count;
    const int sdlFd = linux_backend::SdlConnectionFd();
    if (sdlFd >= 0) {
        fds[total].fd = sdlFd;
        fds[total].events = G_IO_IN;
        fds[total].revents = 0;
        ++total;
    }
    g_poll(fds, static_cast<guint>(total), wait);
    // GLib gets back just its own count records, without SDL's at the end. SDL's input is not read
    // here; the descriptor merely ends the sleep, and SomethingWaits pumps SDL afterwards.
    if (g_main_context_check(context, maxPriority, fds, count)) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
}

// Events of other types give 0, which is not a valid SDL window id, so they never match the game
// window in DispatchNextEvent.
uint32_t SdlWindowIdOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    default:
        return 0;
    }
}

// GTK's own work (drawing, menus, timers), done as it comes; the signals it runs may leave
// events for the game.
void RunGtkWork() {
    // The bound lets the loop return to the game even if some GTK source is ready again each time
    // it has run.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

// GTK's work runs first because its signals are what fill the pending queue. SDL is asked just
// once its video part has been started.
bool SomethingWaits() {
    RunGtkWork();
    if (pendingCount > 0) {
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return false;
    }
    SDL_PumpEvents();
    // Only what the game window hears wakes the game; the rest is taken with the next event.
    return SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || SDL_HasEvent(SDL_MOUSEMOTION) ||
           SDL_HasEvent(SDL_WINDOWEVENT);
}

} // namespace

namespace linux_backend {

// Letters of either case give the capital's code, so both "q" and "Q" give 'Q'. Function keys are
// counted from 1: F5 lies 4 above F1 and is passed on as 5. The result is 0 when neither the
// ranges nor the table know the keyval.
uint32_t KeyCodeFromKeyval(uint32_t keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return keyval - GDK_KEY_a + 'A';
    }
    if ((keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) ||
        (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)) {
        return keyval;
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return kKeyPad0 + (keyval - GDK_KEY_KP_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return KeyOfFunction(1 + static_cast<int>(keyval - GDK_KEY_F1));
    }
    for (const KeyvalCode& entry : kKeyvalCodes) {
        if (entry.keyval == keyval) {
            return entry.code;
        }
    }
    return 0;
}

// Fills in kind together with key or command, and leaves event->window to the caller. On false the
// event has not been changed.
bool EventFromKey(const KeyChange& key, Event* event) {
    if (key.code == 0 || key.code >= 256) {
        return false;
    }
    if (key.alt || key.code == kKeyAlt || key.code == kKeyF10) {
        // The toolkit's own keys; Alt with a character may be an accelerator of the tables.
        if (!key.down || !key.alt || key.character == 0) {
            return false;
        }
        for (int i = 0; i < kAcceleratorCount; ++i) {
            if (static_cast<unsigned char>(kAccelerators[i].key) == key.character) {
                event->kind = EventKind::Command;
                event->command = kAccelerators[i].command;
                return true;
            }
        }
        return false;
    }
    event->kind = key.down ? EventKind::KeyDown : EventKind::KeyUp;
    event->key = key.code;
    return true;
}

void Deliver(const Event& event) {
    // Just the newest waiting event may be replaced. A move followed by a key press stays in
    // place, and the next move is queued behind the key, so the game sees them in the order they
    // happened.
    if (event.kind == EventKind::MouseMove && pendingCount > 0) {
        // Only where the pointer is now matters: one move waits at a time.
        Event& last = pending[(pendingHead + pendingCount - 1) % kPendingCapacity];
        if (last.kind == EventKind::MouseMove && last.window == event.window) {
            last = event;
            return;
        }
    }
    if (pendingCount == kPendingCapacity) {
        return; // a flood of events the game cannot keep up with: the newest are dropped
    }
    pending[(pendingHead + pendingCount) % kPendingCapacity] = event;
    ++pendingCount;
}

} // namespace linux_backend

// Handles at most one event and returns whether it took one, even if the window has no handler; a
// caller can repeat it until it returns false. The event is copied out of the ring before the
// handler runs, so the handler may cause new events or close the launcher.
bool DispatchNextEvent() {
    Event event;
    if (pendingCount == 0) {
        RunGtkWork();
    }
    if (!TakePending(&event)) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            return false;
        }
        Window* window = linux_backend::GameWindow();
        SDL_Event sdlEvent;
        bool found = false;
        // Every event is taken, also the ones the game does not use, so none piles up.
        while (!found && SDL_PollEvent(&sdlEvent)) {
            uint32_t keyText = 0;
            SDL_Event text;
            // SDL queues the typed text as a separate event after the key press. It is looked at
            // and not removed, so the loop later takes it like any other; a first byte of 0x80 or
            // more is not ASCII and counts as no character.
            if (sdlEvent.type == SDL_KEYDOWN &&
                SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
                keyText = static_cast<unsigned char>(text.text.text[0]) < 0x80
                              ? static_cast<unsigned char>(text.text.text[0])
                              : 0;
            }
            // Without a game window nothing can match, yet the loop still empties SDL's queue.
            found = window && SdlWindowIdOf(sdlEvent) == SDL_GetWindowID(window->sdlWindow) &&
                    linux_backend::EventFromSdl(sdlEvent, window, keyText, &event);
        }
        if (!found) {
            return false;
        }
    }
    if (event.window && event.window->handler) {
        event.window->handler(event);
    }
    return true;
}

void WaitForEvent(uint32_t timeoutMs) {
    const uint32_t start = MillisecondClock();
    while (!SomethingWaits()) {
        int remaining = -1;
        if (timeoutMs != kWaitForever) {
            // Unsigned subtraction stays right when the 32-bit clock wraps: a start of 0xFFFFFFF0
            // and a present time of 0x10 give 32 ms.
            const uint32_t elapsed = MillisecondClock() - start;
            if (elapsed >= timeoutMs) {
                return;
            }
            remaining = static_cast<int>(timeoutMs - elapsed);
        }
        // The sleep may end early, for instance for GTK work that queues nothing for the game, so
        // the loop checks again and works out the time left anew.
        PollEventSources(remaining);
    }
}

int LoadGameString(int id, char* out, int capacity) {
    return CopyString(id, out, capacity);
}

// Returns nullptr when there is no display or the launcher is already open. The result points at
// the file's own launcher object: the caller must not delete it and ends it with CloseLauncher.
Window* OpenLauncher(const LauncherConfig& config) {
    if (!gdk_display_get_default() || launcher.gtkWindow) {
        return nullptr;
    }
    Window* window = &launcher;
    window->handler = config.handler;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(top), config.title ? config.title : "");
    gtk_window_set_resizable(GTK_WINDOW(top), FALSE);
    // The whole window, menu bar included, has the outer size; the client area is smaller.
    gtk_widget_set_size_request(top, config.outerWidth, config.outerHeight);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* area = gtk_drawing_area_new();
    // A drawing area does not receive pointer motion unless it asks for it.
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK);
    // The menu bar keeps its natural height and the drawing area takes the rest: of an outer
    // height of 400 with a 25 pixel bar, 375 remain for the picture.
    gtk_box_pack_start(GTK_BOX(box), BuildMenuBar(window, kLauncherMenu), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(top), box);
    SetWindowIcons(GTK_WINDOW(top));
    window->gtkWindow = top;
    window->drawingArea = area;
    g_signal_connect(top, "key-press-event", G_CALLBACK(OnLauncherKey), window);
    g_signal_connect(top, "key-release-event", G_CALLBACK(OnLauncherKey), window);
    g_signal_connect(top, "focus-out-event", G_CALLBACK(OnLauncherFocusOut), window);
    g_signal_connect(top, "delete-event", G_CALLBACK(OnLauncherDelete), window);
    g_signal_connect(top, "map-event", G_CALLBACK(linux_backend::TakeFocusWhenMapped), nullptr);
    g_signal_connect(area, "draw", G_CALLBACK(OnLauncherDraw), window);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnLauncherMotion), window);
    gtk_widget_show_all(top);
    return window;
}

void CloseLauncher(Window* window) {
    if (window != &launcher || !launcher.gtkWindow) {
        return;
    }
    GtkWidget* top = launcher.gtkWindow;
    // The handlers go before the widget does, so that destroying it cannot send events for a
    // closing window. They are found by their data pointer; the map-event handler was connected
    // with null and is not matched.
    g_signal_handlers_disconnect_matched(top, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, window);
    g_signal_handlers_disconnect_matched(launcher.drawingArea, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, window);
    gtk_widget_destroy(top);
    launcher = Window{};
    // What the launcher's signals left is for a window that is gone.
    pendingHead = pendingCount = 0;
}

// Expects rgb to hold width * height * 3 bytes with no padding between rows, and copies them, so
// the caller may free its buffer afterwards. The result owns its cairo surface.
TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are found by cairo's stride, which may be larger than width * 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const uint8_t* in = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // An RGB24 pixel is a native 32-bit word with red in bits 16 to 23 and the top byte
            // unused: the bytes 255, 128, 0 become 0x00FF8000.
            row[x] = (static_cast<uint32_t>(in[3 * x]) << 16) |
                     (static_cast<uint32_t>(in[3 * x + 1]) << 8) | in[3 * x + 2];
        }
    }
    cairo_surface_mark_dirty(surface);
    TitlePicture* picture = new TitlePicture;
    picture->surface = surface;
    return picture;
}

// Draws the top left srcWidth by srcHeight part of the picture, stretched to the destination size
// at the area's origin.
void DrawTitlePicture(Window*, TitlePicture* picture, int srcWidth, int srcHeight, int dstWidth,
                      int dstHeight) {
    if (!paintCairo || !picture || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0) {
        return;
    }
    cairo_t* cr = paintCairo;
    cairo_save(cr);
    // This clip is in destination pixels and so must come before the scaling; the second one is in
    // source pixels. A 320 by 200 source drawn at 640 by 400 is scaled by 2 both ways, and the two
    // clips cover the same area.
    cairo_rectangle(cr, 0, 0, dstWidth, dstHeight);
    cairo_clip(cr);
    cairo_scale(cr, static_cast<double>(dstWidth) / srcWidth,
                static_cast<double>(dstHeight) / srcHeight);
    cairo_rectangle(cr, 0, 0, srcWidth, srcHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, picture->surface, 0, 0);
    // A plain copy: every destination pixel takes one source pixel, no smoothing.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    // Undoes the clips and the scale, so that further drawing in the same paint starts from
    // unscaled coordinates.
    cairo_restore(cr);
}

void OpenDocument(Window* owner, const char* path) {
    if (!path || !gdk_display_get_default()) {
        return;
    }
    // The conversion accepts absolute paths alone; a relative one gives null, and nothing is
    // opened.
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) {
        return;
    }
    // The owner is optional: without one, or with a window that has no GTK toplevel, the request
    // is made without a parent.
    GtkWindow* parent = owner && owner->gtkWindow ? GTK_WINDOW(owner->gtkWindow) : nullptr;
    GError* error = nullptr;
    // The handler is started, not waited for; a failure is not reported.
    gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &error);
    if (error) {
        g_error_free(error);
    }
    g_free(uri);
}

} // namespace plat
