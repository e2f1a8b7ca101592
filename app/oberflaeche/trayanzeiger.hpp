// The tray indicator of the resting program.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

namespace kerbo::app {

// An indicator that shows itself as a status notifier item where the desktop has a host for them. Where it has
// none, it docks one icon with the given image in the desktop's tray, opens the indicator's menu on a click and
// carries the indicator's title as its tooltip. Owned by the caller (g_object_unref).
AppIndicator* trayanzeiger_anlegen(const std::string& id, const std::string& bildordner, GdkPixbuf* bild);

}  // namespace kerbo::app
