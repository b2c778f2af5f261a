// The Windows entry point: the shell does the rest.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/win32/module.h"
#include "platform/window.h"

// The arguments in UTF-8, whatever the system's code page.
std::vector<std::string> Arguments() {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return out;
    }
    // Index 0 is the program's own name, so a start without arguments gives an empty list, the
    // same result as a failed split.
    for (int i = 1; i < count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // The length -1 makes the count include the terminator: "abc" asks for 4 bytes, and the
        // resize below cuts them to 3. An argument that fails to convert becomes an empty string,
        // so those after it keep their positions.
        std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
        if (bytes > 0) {
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        }
        text.resize(std::strlen(text.c_str()));
        out.push_back(text);
    }
    LocalFree(wide);
    return out;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    win32::SetModuleInstance(instance);
    plat::PrepareRenderer();
    const std::vector<std::string> arguments = Arguments();
    // These pointers borrow the strings in arguments, which must stay unchanged while argv is in
    // use. The closing null is not part of the count passed on.
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }
    argv.push_back(nullptr);
    int exitCode = 0;
    if (RunCommandLine(static_cast<int>(arguments.size()), argv.data(), exitCode)) {
        return exitCode;
    }
    return AppMain();
}
