// The update scheduler: a thread of its own that wakes 90 s after the start and then every hour, checks when
// the setting says it is due and installs a remembered version as soon as the user is not busy.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/aktualisierung/aktualisierung.hpp"

namespace kerbo::app {

// The interval of "taeglich" and "woechentlich", compared exactly; none for every other text.
std::optional<std::int64_t> pruefabstand(std::string_view einstellung);

// Due when nothing is recorded, the clock went back, or at least the interval passed (no overflow however old
// the record). Never due without an interval.
bool pruefung_faellig(std::optional<std::int64_t> letzte, std::int64_t jetzt, std::string_view einstellung);

// One pass: a remembered version is installed unless the setting is "manuell" or the user is busy; without
// one, a due check runs.
void planer_durchgang(const Anwendungsgriff& griff);

// Waits 90 s, then passes and waits an hour, until the stop token is set (never, in the program).
void planer_schleife(const Anwendungsgriff& griff, std::stop_token halt);

// With updates on, starts the scheduler on a detached thread that owns the handle; true when it started, false
// with updates off; an error when the thread cannot be created.
std::expected<bool, std::string> planer_starten(std::shared_ptr<const Anwendungsgriff> griff);

}  // namespace kerbo::app
