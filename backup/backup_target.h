#pragma once
// The directory selector asked for the target of a backup.

#include <optional>
#include <string>

class QWidget;

namespace dovra {

// The directory the user chose in the selector captioned `caption`; empty on Cancel. With
// `startDir` the selector opens there, without it where it was last left. `window`: the
// main window, the selector's owner.
std::string SelectBackupTarget(QWidget& window, const std::string& caption,
                               const std::optional<std::string>& startDir);

}  // namespace dovra
