#pragma once
// The decisions of the directory selector that need no widget.

#include <string>

namespace dovra {

// What lblPath shows for a path: the path whole up to 25 characters; a longer one as its
// first 5 characters, "..." and its last 25 (33 in all). Characters, not bytes: a name in
// UTF-8 is never cut inside a letter.
std::string SelectedPathCaption(const std::string& path);

}  // namespace dovra
