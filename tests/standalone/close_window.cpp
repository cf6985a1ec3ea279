// Closes a top-level window by its title as its own close button does: one
// WM_CLOSE, to that window alone. taskkill sends WM_CLOSE to every top-level
// window of a program, and a JUCE program's hidden message window is one of
// them: once it is gone, the quit request the main window's close posts
// through it is lost, and the program stays open.
//   close_window <window title>     exit status 0 once the message is posted

#include <windows.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: close_window <window title>\n");
        return 2;
    }

    const HWND window = FindWindowA (nullptr, argv[1]);
    if (window == nullptr)
    {
        std::fprintf (stderr, "no window titled \"%s\"\n", argv[1]);
        return 1;
    }

    return PostMessageA (window, WM_CLOSE, 0, 0) ? 0 : 1;
}
