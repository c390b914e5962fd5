// The two output channels of the commands.
#pragma once

#include <string>

namespace vantrelo {

// Writes Text and CR LF to the console if there is one: as characters to a console window, as
// UTF-8 bytes to a pipe or a file. Where it goes is looked up once per process (standard output;
// else, or when that is a console handle this process cannot use, the parent's console) and
// never closed.
void ConsoleWriteLine(const std::string& text);

// A modal error box with no owner window.
void ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace vantrelo
