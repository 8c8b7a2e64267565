#pragma once

class QCoreApplication;

namespace navrik {

// An interrupt from the console (SIGINT, or Ctrl+C and closing the console window on
// Windows) or a polite kill (SIGTERM) closes the event loop the ordinary way: no box,
// exit status 0. The signal handler only writes a byte to a pipe that the event loop
// watches, since nothing else is safe in a handler; the Windows console handler posts
// the quit to the loop. While a command blocks the window, the quit takes effect when
// the command ends.
void quit_on_interrupt(QCoreApplication& app);

}  // namespace navrik
