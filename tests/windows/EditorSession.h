#pragma once

// An editor session a test script drives: the host shows a fresh instance's
// editor in a window of its own at the screen's top left corner, at each
// scale the script asks for, and answers what it was told of the
// parameters; the script reads the screen and moves the pointer. Commands,
// one a line on standard input, each answered on standard output:
//   open SCALE   the editor of a fresh instance at SCALE (its content scale,
//                gui.set_scale...): "editor at X Y size WIDTH HEIGHT", or
//                "cannot open the editor at SCALE"
//   open desktop the same with no scale given: the plug-in's own choice
//   values       "values NAME=VALUE ..." for the nine parameters, as the
//                plug-in reported them to the host (gestures, edits, events)
//   close        the editor and its instance go: "closed"
// The end of the input ends the session. The host serves its window and the
// plug-in's editor between commands, as a host's main loop does.

#include "PortableHostChecks.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace portable
{
// The script's lines, read on a thread of their own so the host's loop never
// waits for them.
class CommandReader
{
public:
    CommandReader()
        : reader ([this] {
              std::string line;
              while (std::getline (std::cin, line))
              {
                  const std::lock_guard<std::mutex> lock (mutex);
                  lines.push_back (line);
              }
              const std::lock_guard<std::mutex> lock (mutex);
              ended = true;
          })
    {
    }

    // A thread blocked on reading is left to the end of the process.
    ~CommandReader() { reader.detach(); }

    std::optional<std::string> next()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (lines.empty())
            return {};
        auto line = lines.front();
        lines.pop_front();
        return line;
    }

    bool finished()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ended && lines.empty();
    }

private:
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
    std::thread reader;
};

// One answer line, out at once (the script waits for it).
inline void answer (const std::string& line)
{
    std::printf ("%s\n", line.c_str());
    std::fflush (stdout);
}

// The scale of an open command; none for "desktop".
inline std::optional<float> scaleOf (std::istream& words)
{
    std::string word;
    words >> word;
    if (word == "desktop")
        return {};
    return std::strtof (word.c_str(), nullptr);
}

inline std::string editorAt (int width, int height)
{
    return "editor at 0 0 size " + std::to_string (width) + " " + std::to_string (height);
}

// The host's record of the nine values as one answer line.
template <typename Values>
std::string valuesLine (const Values& values)
{
    std::string line = "values";
    for (size_t i = 0; i < std::size (names); ++i)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%.9g", (double) values[i]);
        line += std::string (" ") + names[i] + "=" + number;
    }
    return line;
}

// One of the script's commands carried out through the host's own calls and
// answered: open (scale) shows a fresh instance's editor and answers where it
// is, or returns false; told() gives the values the host was told; close()
// ends the instance.
template <typename Open, typename Told, typename Close>
void obey (const std::string& line, Open&& open, Told&& told, Close&& close)
{
    std::istringstream words (line);
    std::string command;
    words >> command;
    if (command == "open")
    {
        const auto scale = scaleOf (words);
        if (! open (scale))
        {
            close();
            answer ("cannot open the editor at " + (scale ? std::to_string (*scale) : std::string ("the desktop's scale")));
        }
    }
    else if (command == "values")
        answer (valuesLine (told()));
    else if (command == "close")
    {
        close();
        answer ("closed");
    }
    else
        answer ("unknown command: " + line);
}

#ifdef _WIN32
// A window of the host's at the screen's top left corner for the editor.
struct SessionWindow
{
    SessionWindow (int width, int height) : window (openHostWindow (width, height)) {}
    ~SessionWindow() { DestroyWindow (window); }
    void resize (int width, int height) { SetWindowPos (window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER); }
    HWND window;
};
#else
// A window of the host's at the screen's top left corner for the editor,
// kept out of the window manager's hands so it stays exactly there.
struct SessionWindow
{
    SessionWindow (int width, int height)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0;
        window = XCreateWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised (display, window);
        XSync (display, False);
    }

    ~SessionWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void resize (int width, int height)
    {
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XSync (display, False);
    }

    Display* display = nullptr;
    Window window = 0;
};
#endif
} // namespace portable
