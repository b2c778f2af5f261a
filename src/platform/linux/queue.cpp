// The main thread's message queue with Windows' rules, fed by GTK (launcher) and SDL (game
// window) events.
//
// Posted messages (menu commands, characters from TranslateKeyMessage) come before input
// messages, so a key's character is taken before its key-up. A quit request is a flag that
// is handed out once nothing else waits, as Windows' WM_QUIT is.
#include <SDL.h>
#include <gtk/gtk.h>
#include <poll.h>

#include "resources/resources.h"
#include "platform/linux/shell_backend.h"
#include "platform/system.h"

namespace plat {

// A view of a resource array that it does not own.
struct AcceleratorTable {
    const AcceleratorResource* entries;
    int count;
};

namespace {

struct QueuedMessage {
    Message message;
    uint32_t character; // what TranslateKeyMessage makes of a key message
};

// Fixed capacity: nothing is allocated per message. When a ring is full the new message is
// dropped, as Windows drops posts beyond its queue limit.
class MessageRing {
public:
    // The oldest message is at head and the others follow it, wrapping around at the end of the
    // array.
    static constexpr int kCapacity = 256;

    bool Empty() const { return count == 0; }
    bool Full() const { return count == kCapacity; }
    // Only meaningful when the ring is not empty; PeekQueuedMessage checks Empty() first.
    QueuedMessage& Front() { return slots[head]; }
    // With head 250 and 10 messages the newest is in slot 259 % 256 = 3. An empty ring gives
    // nullptr.
    QueuedMessage* Back() { return count ? &slots[(head + count - 1) % kCapacity] : nullptr; }
    bool Push(const QueuedMessage& entry) {
        if (Full()) {
            return false;
        }
        slots[(head + count) % kCapacity] = entry;
        ++count;
        return true;
    }
    // Must not be called on an empty ring, as count would become negative.
    void Pop() {
        head = (head + 1) % kCapacity;
        --count;
    }
    void Clear() { head = count = 0; }
    // Drops the messages of a window, keeping the order of the others.
    void RemoveWindow(const Window* window) {
        // Closes the gaps in place. kept never passes i, so a message is moved only to a slot that
        // has already been read. Removing A from A, B, A, C puts B first and C second and leaves
        // count at 2.
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const QueuedMessage& entry = slots[(head + i) % kCapacity];
            if (entry.message.window != window) {
                slots[(head + kept) % kCapacity] = entry;
                ++kept;
            }
        }
        count = kept;
    }

private:
    QueuedMessage slots[kCapacity] = {};
    int head = 0;
    int count = 0;
};

// Two rings give the two priorities: PeekQueuedMessage looks at input only while posted is empty.
MessageRing posted;
MessageRing input;
bool quitWaiting = false;
int quitCode = 0;

// The key message last taken out of the queue, with its character, for TranslateKeyMessage.
Message lastKeyMessage;
uint32_t lastKeyCharacter = 0;

AcceleratorTable launcherAccelerators = {kAccelerators, kAcceleratorCount};

bool IsKeyMessage(uint32_t message) {
    return message == kMsgKeyDown || message == kMsgKeyUp || message == kMsgSysKeyDown ||
           message == kMsgSysKeyUp;
}

// The cursor position is left out. The time is included, so that two presses of the same key are
// normally told apart.
bool SameMessage(const Message& a, const Message& b) {
    return a.window == b.window && a.message == b.message && a.wParam == b.wParam &&
           a.lParam == b.lParam && a.time == b.time;
}

void CursorScreenPosition(int32_t& x, int32_t& y) {
    int sx = 0;
    int sy = 0;
    // Before SDL's video is started there is no position to ask for, and the message carries 0, 0.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GetGlobalMouseState(&sx, &sy);
    }
    x = sx;
    y = sy;
}

// The time and the cursor position are those of the moment of queueing, not of the moment the
// message is taken out.
QueuedMessage MakeEntry(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        uint32_t character) {
    QueuedMessage entry{};
    entry.message.window = window;
    entry.message.message = message;
    entry.message.wParam = wParam;
    entry.message.lParam = lParam;
    entry.message.time = MillisecondClock();
    CursorScreenPosition(entry.message.x, entry.message.y);
    entry.character = character;
    return entry;
}

// Virtual-key code of a key that is not a letter or digit, by its unshifted keyval.
struct KeyvalCode {
    uint32_t keyval;
    uint32_t code;
};
// Letters, digits, keypad digits and function keys are missing here because VirtualKeyFromKeyval
// computes them. Keypad keys that act as cursor keys share the code of the main ones: KP_Home and
// Home both give 0x24.
const KeyvalCode kKeyvalCodes[] = {
    {GDK_KEY_BackSpace, 0x08},    {GDK_KEY_Tab, 0x09},
    {GDK_KEY_ISO_Left_Tab, 0x09}, {GDK_KEY_Return, 0x0D},
    {GDK_KEY_KP_Enter, 0x0D},     {GDK_KEY_Shift_L, 0x10},
    {GDK_KEY_Shift_R, 0x10},      {GDK_KEY_Control_L, 0x11},
    {GDK_KEY_Control_R, 0x11},    {GDK_KEY_Alt_L, 0x12},
    {GDK_KEY_Alt_R, 0x12},        {GDK_KEY_Meta_L, 0x12},
    {GDK_KEY_Meta_R, 0x12},       {GDK_KEY_ISO_Level3_Shift, 0x12},
    {GDK_KEY_Pause, 0x13},        {GDK_KEY_Caps_Lock, 0x14},
    {GDK_KEY_Escape, 0x1B},       {GDK_KEY_space, 0x20},
    {GDK_KEY_Page_Up, 0x21},      {GDK_KEY_Page_Down, 0x22},
    {GDK_KEY_End, 0x23},          {GDK_KEY_Home, 0x24},
    {GDK_KEY_Left, 0x25},         {GDK_KEY_Up, 0x26},
    {GDK_KEY_Right, 0x27},        {GDK_KEY_Down, 0x28},
    {GDK_KEY_Print, 0x2C},        {GDK_KEY_Insert, 0x2D},
    {GDK_KEY_Delete, 0x2E},       {GDK_KEY_Super_L, 0x5B},
    {GDK_KEY_Super_R, 0x5C},      {GDK_KEY_Menu, 0x5D},
    {GDK_KEY_KP_Multiply, 0x6A},  {GDK_KEY_KP_Add, 0x6B},
    {GDK_KEY_KP_Subtract, 0x6D},  {GDK_KEY_KP_Decimal, 0x6E},
    {GDK_KEY_KP_Delete, 0x2E},    {GDK_KEY_KP_Divide, 0x6F},
    {GDK_KEY_KP_Home, 0x24},      {GDK_KEY_KP_End, 0x23},
    {GDK_KEY_KP_Left, 0x25},      {GDK_KEY_KP_Up, 0x26},
    {GDK_KEY_KP_Right, 0x27},     {GDK_KEY_KP_Down, 0x28},
    {GDK_KEY_KP_Page_Up, 0x21},   {GDK_KEY_KP_Page_Down, 0x22},
    {GDK_KEY_KP_Insert, 0x2D},    {GDK_KEY_Num_Lock, 0x90},
    {GDK_KEY_Scroll_Lock, 0x91},  {GDK_KEY_semicolon, 0xBA},
    {GDK_KEY_equal, 0xBB},        {GDK_KEY_comma, 0xBC},
    {GDK_KEY_minus, 0xBD},        {GDK_KEY_period, 0xBE},
    {GDK_KEY_slash, 0xBF},        {GDK_KEY_grave, 0xC0},
    {GDK_KEY_bracketleft, 0xDB},  {GDK_KEY_backslash, 0xDC},
    {GDK_KEY_bracketright, 0xDD}, {GDK_KEY_apostrophe, 0xDE},
};

// --- The launcher's keyboard and mouse ---------------------------------------------------

bool launcherKeyHeld[256] = {};

// The character goes with the key message into the queue, because the GDK event is gone by the
// time TranslateKeyMessage runs. Keys that type nothing, such as the arrows, give 0.
uint32_t CharacterOfKeyEvent(const GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_BackSpace:
        return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return 9;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return 13;
    case GDK_KEY_Escape:
        return 27;
    default:
        break;
    }
    const uint32_t character = gdk_keyval_to_unicode(event->keyval);
    // The range is tested before the letter test, which takes a single char and would otherwise
    // see a cut-off value.
    if ((event->state & GDK_CONTROL_MASK) && character < 128 && g_ascii_isalpha(character)) {
        return character & 0x1F; // Ctrl+A is 1, as Windows makes it
    }
    return character;
}

// Shift+1 on a US layout reports the exclamation mark, which has no code here. Translating the
// hardware key without modifiers gives "1" and so 0x31. The event's group is kept, so the active
// layout still counts.
uint32_t VirtualKeyOfKeyEvent(const GdkEventKey* event) {
    // The key's own code does not change with Shift: look at the keyval of its first level.
    guint plain = event->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    guint translated = 0;
    if (keymap && gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                                      static_cast<GdkModifierType>(0), event->group,
                                                      &translated, nullptr, nullptr, nullptr)) {
        plain = translated;
    }
    uint32_t code = linux_backend::VirtualKeyFromKeyval(plain);
    // When the first level has no code, the keyval as reported gets a second chance. If that fails
    // too, 0 makes OnLauncherKey ignore the key.
    if (code == 0) {
        code = linux_backend::VirtualKeyFromKeyval(event->keyval);
    }
    return code;
}

} // namespace

namespace linux_backend {

// Builds the flag word of a Windows key message; the scan code bits stay 0. A repeated press gives
// 0x40000001 and a release 0xC0000001.
intptr_t KeyMessageLParam(bool altDown, bool wasDown, bool keyUp) {
    uint32_t bits = 1; // repeat count
    if (altDown) {
        bits |= 1u << 29;
    }
    if (wasDown) {
        bits |= 1u << 30;
    }
    if (keyUp) {
        bits |= 1u << 31;
    }
    // Going through a signed 32-bit value extends bit 31 on 64-bit systems, so a key-up has a
    // negative lParam, as on Windows.
    return static_cast<intptr_t>(static_cast<int32_t>(bits));
}

// Both cases of a letter give the capital's code. The ranges are computed: keypad 5 is 0x60 + 5 =
// 0x65, and F10 is 0x70 + 9 = 0x79, the value OnLauncherKey tests for. A keyval without a code
// gives 0.
uint32_t VirtualKeyFromKeyval(uint32_t keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return keyval - GDK_KEY_a + 'A';
    }
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        return keyval;
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return keyval;
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return 0x60 + (keyval - GDK_KEY_KP_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return 0x70 + (keyval - GDK_KEY_F1);
    }
    for (const KeyvalCode& entry : kKeyvalCodes) {
        if (entry.keyval == keyval) {
            return entry.code;
        }
    }
    return 0;
}

// A null window is accepted for a message that belongs to no window; a window that is no longer
// live is refused. False also means that the ring was full.
bool PostWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window && !IsLiveWindow(window)) {
        return false;
    }
    return posted.Push(MakeEntry(window, message, wParam, lParam, 0));
}

bool PostInputMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      uint32_t character) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    if (message == kMsgMouseMove) {
        // Windows keeps one mouse move per window waiting: the newest position wins.
        QueuedMessage* last = input.Back();
        // Only the newest entry is replaced. In the order move, key, move, both moves stay, so the
        // key keeps its place between them. Replacing needs no free slot and works on a full ring
        // too.
        if (last && last->message.window == window && last->message.message == kMsgMouseMove) {
            *last = MakeEntry(window, message, wParam, lParam, 0);
            return true;
        }
    }
    return input.Push(MakeEntry(window, message, wParam, lParam, character));
}

void ClearQueue() {
    posted.Clear();
    input.Clear();
    quitWaiting = false;
    quitCode = 0;
    // The remembered key goes too, so that a later message cannot be matched with a key from
    // before the clearing.
    lastKeyMessage = Message{};
    lastKeyCharacter = 0;
}

// Both rings hold plain window pointers. Messages left behind for a destroyed window would carry a
// pointer that no longer names it.
void DropMessagesOf(Window* window) {
    posted.RemoveWindow(window);
    input.RemoveWindow(window);
}

void PumpEvents() {
    // GTK first (the launcher, dialogs), then SDL (the game window).
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event event;
        // Every event is taken, also the ones the game does not use, so none piles up.
        while (SDL_PollEvent(&event)) {
            TranslateSdlEvent(&event);
        }
    }
}

// Called by the launcher's GTK signal handlers.
gboolean OnLauncherKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    Window* window = static_cast<Window*>(data);
    const bool down = event->type == GDK_KEY_PRESS;
    const uint32_t code = VirtualKeyOfKeyEvent(event);
    // GDK's state describes the moment before the event, so pressing Alt itself does not show
    // there yet; its code 0x12 is tested as well.
    const bool alt = (event->state & GDK_MOD1_MASK) != 0 || code == 0x12;
    if (code != 0 && code < 256) {
        // Holding a key makes GTK report one press after another. The table remembers what is
        // down, so the first press is told from its repeats. The range check above keeps the index
        // inside it.
        const bool wasDown = launcherKeyHeld[code];
        launcherKeyHeld[code] = down;
        uint32_t message = down ? kMsgKeyDown : kMsgKeyUp;
        if (alt || code == 0x79) { // Alt+key and F10 are system keys on Windows
            message = down ? kMsgSysKeyDown : kMsgSysKeyUp;
        }
        // A release always counts as having been down before, whatever the table says, and it
        // carries no character.
        PostInputMessage(
            window, message, code,
            KeyMessageLParam((event->state & GDK_MOD1_MASK) != 0, down ? wasDown : true, !down),
            down ? CharacterOfKeyEvent(event) : 0);
    }
    return FALSE; // GTK still opens the menu on Alt+F
}

gboolean OnLauncherMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    Window* window = static_cast<Window*>(data);
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    uintptr_t buttons = 0;
    // The bits are those of a Windows mouse message. GDK numbers the middle button 2 and the right
    // one 3, so button 3 gives 0x02 and button 2 gives 0x10.
    if (event->state & GDK_BUTTON1_MASK) {
        buttons |= 0x01;
    }
    if (event->state & GDK_BUTTON3_MASK) {
        buttons |= 0x02;
    }
    if (event->state & GDK_SHIFT_MASK) {
        buttons |= 0x04;
    }
    if (event->state & GDK_CONTROL_MASK) {
        buttons |= 0x08;
    }
    if (event->state & GDK_BUTTON2_MASK) {
        buttons |= 0x10;
    }
    // Packs y into the high word and x into the low one: x = 10, y = 20 gives 0x0014000A. The mask
    // keeps a negative x from spilling into y.
    PostInputMessage(window, kMsgMouseMove, buttons,
                     static_cast<intptr_t>((static_cast<uint32_t>(y) << 16) |
                                           (static_cast<uint32_t>(x) & 0xFFFF)),
                     0);
    return FALSE;
}

// For a character that becomes known only after its key-down was queued. It is attached only while
// that key-down is still the newest input of the same window; otherwise nothing changes.
void PatchLastInputCharacter(Window* window, uint32_t character) {
    QueuedMessage* last = input.Back();
    if (last && last->message.window == window &&
        (last->message.message == kMsgKeyDown || last->message.message == kMsgSysKeyDown)) {
        last->character = character;
    }
}

} // namespace linux_backend

// Collects new events, then gives the oldest posted message, else the oldest input message, else
// the quit request. False means that nothing waits. Without remove the same message is found again
// next time.
bool PeekQueuedMessage(Message* out, bool remove) {
    linux_backend::PumpEvents();
    MessageRing* ring = !posted.Empty() ? &posted : (!input.Empty() ? &input : nullptr);
    if (ring) {
        const QueuedMessage entry = ring->Front();
        if (remove) {
            ring->Pop();
            // Remembered only on removal, because TranslateKeyMessage is meant for the message
            // just taken out. The public Message has no field for the character.
            if (IsKeyMessage(entry.message.message)) {
                lastKeyMessage = entry.message;
                lastKeyCharacter = entry.character;
            }
        }
        if (out) {
            *out = entry.message;
        }
        return true;
    }
    if (quitWaiting) {
        if (out) {
            *out = Message{};
            out->message = kMsgQuit;
            out->wParam = static_cast<uintptr_t>(quitCode);
            out->time = MillisecondClock();
            CursorScreenPosition(out->x, out->y);
        }
        // Taking the request out clears the flag, so it is handed out once for each
        // PostQuitMessage that finds none waiting.
        if (remove) {
            quitWaiting = false;
        }
        return true;
    }
    return false;
}

namespace {

// Blocks in poll(2) on GTK's descriptors (GDK's X connection among them) and SDL's X
// connection until one is readable or timeoutMs passes; GTK's ready sources are dispatched.
void PollEventSources(int timeoutMs) {
    constexpr int kMaxFds = 64;
    // The extra slot is for SDL's connection, which must fit even when GTK fills all the others.
    GPollFD fds[kMaxFds + 1];
    GMainContext* context = g_main_context_default();
    // Another thread owns the context, so its sources cannot be polled here. A sleep of at most 1
    // ms lets WaitForMessage try again without spinning.
    if (!g_main_context_acquire(context)) {
        poll(nullptr, 0, timeoutMs < 0 || timeoutMs > 1 ? 1 : timeoutMs);
        return;
    }
    gint maxPriority = 0;
    gint gtkTimeout = -1;
    // GLib prescribes this order: prepare, query, poll, check, dispatch, all while the context is
    // held.
    g_main_context_prepare(context, &maxPriority);
    int count = g_main_context_query(context, maxPriority, &gtkTimeout, fds, kMaxFds);
    if (count > kMaxFds) {
        count = kMaxFds;
        gtkTimeout = 0; // cannot watch them all: look again soon
    }
    // The shorter wait wins, and a negative one means forever. With 500 from the caller and 16
    // from GTK it waits 16; with -1 and 16 it is 16 as well.
    int wait = timeoutMs;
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
    // Only GTK's own descriptors are passed back, so count is used and not total. SDL's descriptor
    // merely ends the wait; its events are read by the next PumpEvents.
    if (g_main_context_check(context, maxPriority, fds, count)) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
}

bool QueueHasMessages() {
    return !posted.Empty() || !input.Empty() || quitWaiting;
}

} // namespace

// Returns when something is queued or the time is up, without saying which and without taking a
// message out.
void WaitForMessage(uint32_t timeoutMs) {
    const uint32_t start = MillisecondClock();
    for (;;) {
        // Pumping comes before polling, because events already read from a connection into a
        // library's buffer no longer make its descriptor readable, and the wait would miss them.
        linux_backend::PumpEvents();
        if (QueueHasMessages()) {
            return;
        }
        int remaining = -1;
        if (timeoutMs != kWaitForever) {
            // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it
            // gives 32.
            const uint32_t elapsed = MillisecondClock() - start;
            if (elapsed >= timeoutMs) {
                return;
            }
            remaining = static_cast<int>(timeoutMs - elapsed);
        }
        PollEventSources(remaining);
    }
}

// Posts the character of a key-down. It goes into the posted ring and so comes out ahead of any
// input already waiting.
void TranslateKeyMessage(const Message* message) {
    if (!message || (message->message != kMsgKeyDown && message->message != kMsgSysKeyDown)) {
        return;
    }
    uint32_t character = 0;
    // For the message just taken out, the character from the toolkit is known, with layout and
    // Shift applied. Any other message is judged by its key code alone: letters become lower case,
    // and digits, space, Enter, Escape, Backspace and Tab stand for themselves.
    if (SameMessage(*message, lastKeyMessage)) {
        character = lastKeyCharacter;
    } else if (message->wParam >= 'A' && message->wParam <= 'Z') {
        character = static_cast<uint32_t>(message->wParam) - 'A' + 'a';
    } else if ((message->wParam >= '0' && message->wParam <= '9') || message->wParam == 0x20 ||
               message->wParam == 0x0D || message->wParam == 0x1B || message->wParam == 0x08 ||
               message->wParam == 0x09) {
        character = static_cast<uint32_t>(message->wParam);
    }
    if (character == 0) {
        return;
    }
    const uint32_t charMessage = message->message == kMsgSysKeyDown ? kMsgSysChar : kMsgChar;
    posted.Push(MakeEntry(message->window, charMessage, character, message->lParam, 0));
}

void DispatchQueuedMessage(const Message* message) {
    // A window can be destroyed between taking its message out and dispatching it; the message is
    // then dropped.
    if (message && linux_backend::IsLiveWindow(message->window)) {
        SendWindowMessage(message->window, message->message, message->wParam, message->lParam);
    }
}

// Only sets the flag, so messages already queued are still handled first. A second call before it
// is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    quitWaiting = true;
    quitCode = exitCode;
}

// Calls the procedure directly, past the queue, and returns its answer. The procedure may
// therefore be entered again from inside itself.
intptr_t SendWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!linux_backend::IsLiveWindow(window) || !window->procedure) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t, intptr_t) {
    if (message == kMsgClose) {
        DestroyWindow(window);
    }
    return 0;
}

// The table is static, so the caller gets a pointer that stays valid, and DestroyAcceleratorTable
// has nothing to free.
AcceleratorTable* LoadAcceleratorTable(int tableId) {
    return tableId == kAcceleratorTable ? &launcherAccelerators : nullptr;
}

// Works on the character message that TranslateKeyMessage makes of Alt+key, not on the key-down
// itself. True means that the command was already sent and the message is used up.
bool TranslateAcceleratorKey(Window* window, AcceleratorTable* table, const Message* message) {
    if (!table || !message || !linux_backend::IsLiveWindow(window) ||
        message->message != kMsgSysChar) {
        return false;
    }
    for (int i = 0; i < table->count; ++i) {
        // The comparison is exact, including the case of letters. The cast keeps a key above 127
        // from turning negative and never matching. Command 100 is sent as 0x10064, and the first
        // match ends the search.
        if (static_cast<unsigned char>(table->entries[i].key) == message->wParam) {
            // The high word 1 says "from an accelerator", as on Windows.
            const uintptr_t wParam = (static_cast<uintptr_t>(1) << 16) |
                                     (static_cast<uintptr_t>(table->entries[i].command) & 0xFFFF);
            SendWindowMessage(window, kMsgCommand, wParam, 0);
            return true;
        }
    }
    return false;
}

void DestroyAcceleratorTable(AcceleratorTable*) {}

int LoadGameString(int id, char* out, int capacity) {
    if (!out || capacity <= 0) {
        return 0;
    }
    const char* text = FindString(id);
    if (!text) {
        out[0] = '\0';
        return 0;
    }
    int length = 0;
    // One place is kept for the terminator, so a long text is cut: "Hello" with capacity 4 becomes
    // "Hel" and returns 3. An unknown id gives an empty string and 0.
    while (text[length] != '\0' && length < capacity - 1) {
        out[length] = text[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

} // namespace plat
