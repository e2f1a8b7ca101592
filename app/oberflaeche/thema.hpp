// The program's colour theme for what GTK draws of the pages: the lists a page opens, and the form controls that
// the web views draw in the desktop's dark or light look.
#pragma once

#include <string>

namespace kerbo::app {

// "dunkel" and "hell" set the process's dark or light preference; "system" (or anything else) gives the desktop's
// own back. Main thread.
void gtk_thema_setzen(const std::string& thema);

}  // namespace kerbo::app
