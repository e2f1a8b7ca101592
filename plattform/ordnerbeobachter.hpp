// Watching a base folder for changes. The handler runs on the watcher's own thread; it should only signal.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace kerbo::plattform {

// Stops watching when released; the handler is not called any more once the destructor has returned.
class Ordnerbeobachter {
  public:
    virtual ~Ordnerbeobachter() = default;
};

// One call per change notification (created, changed, removed, renamed) in the folder and in the folders directly in
// it whose names do not begin with "." (linked ones included, and those that appear later), nothing deeper: what the
// loader of snippets reads. A notification that says changes were lost (an overflow, an error) counts as a change.
using Aenderungsmelder = std::function<void()>;

// The operating system's error when the folder does not exist, is not a folder or cannot be watched (among them the
// limits on watches and on watching instances); a group folder that cannot be opened is left out.
std::expected<std::unique_ptr<Ordnerbeobachter>, std::error_code> ordner_beobachten(const std::filesystem::path& ordner,
                                                                                    Aenderungsmelder melder);

}  // namespace kerbo::plattform
