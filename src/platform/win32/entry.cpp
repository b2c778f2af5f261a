// The Windows entry point: the shell does the rest.
#include <windows.h>

#include "app/shell.h"
#include "platform/win32/module.h"
#include "platform/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    win32::SetModuleInstance(instance);
    plat::PrepareRenderer();
    return AppMain(showCommand);
}
