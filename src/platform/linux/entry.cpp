// The Linux entry point: GTK for the launcher, dialogs and message boxes, SDL for the game
// window, sound and joystick; then the game's own start-up.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/entry.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    if (RunCommandLine(argc - 1, argv + 1, exitCode)) {
        return exitCode;
    }
    plat::PrepareRenderer(); // GTK already starts the renderer to choose its visuals
    // Ctrl+C and kill end the program as usual, rather than becoming an SDL quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The launcher and the race window carry one window class, the desktop entry's name, so
    // that the desktop files both under the game's menu entry and icon (StartupWMClass).
    g_set_prgname("trolvan-races");
    setenv("SDL_VIDEO_X11_WMCLASS", "trolvan-races", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "trolvan-races", 0);
    // GTK hears none of the game's options (it would take --name for a window class): the
    // display comes from DISPLAY. Without one the launcher cannot open, and AppMain ends.
    int gtkArgc = 1;
    char* gtkArgvStore[] = {argv[0], nullptr};
    char** gtkArgv = gtkArgvStore;
    gtk_init_check(&gtkArgc, &gtkArgv);
    gdk_set_program_class("trolvan-races"); // after GTK's start, which sets its own
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // No sound card or joystick is an ordinary case: the game runs without them.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    // SDL is not shut down: the game's resources are released at exit with the GL context
    // still current.
    return AppMain();
}
