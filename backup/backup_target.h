#pragma once
// The directory selector asked for the target of a backup.

#include <optional>
#include <string>

namespace dovra {

class frmDovra;

// The directory the user chose in the selector captioned `caption`; empty on Cancel. With
// `startDir` the selector opens there, without it where it was last left.
std::string SelectBackupTarget(frmDovra& form, const std::string& caption, const std::optional<std::string>& startDir);

}  // namespace dovra
