// The two output channels of the commands.
#pragma once

#include <functional>
#include <string>

namespace vantrelo {

// Writes Text and CR LF to the console if there is one: as characters to a console window, as
// UTF-8 bytes to a pipe or a file. Where it goes is looked up once per process (standard output;
// else, or when that is a console handle this process cannot use, the parent's console) and
// never closed.
void ConsoleWriteLine(const std::string& text);

// `stop` is called on Ctrl+C, Ctrl+Break and the closing of the console window once this process
// has attached itself to its parent's console to write its lines (vantrelo.exe typed directly in
// a console): those then reach this process, which must not end at once in the middle of a
// print. Without a `stop` such an event is ignored, so that the command finishes as it would.
// Called on a thread of the system's; one `stop` at a time, a later call replaces it.
void OnConsoleStop(std::function<void()> stop);

// A modal error box with no owner window.
void ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace vantrelo
