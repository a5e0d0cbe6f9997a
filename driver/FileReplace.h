// Rewriting a file whole and at once: a reader sees the old text or the new,
// never a part, and a failure leaves the old text in place.
#pragma once

#include <string>
#include <string_view>

// Writes `text` to a new file beside the file at `path` (the file a symbolic
// link names, so the link stays a link), with the old file's mode (and its
// owner, where the process may give it), and renames it over the old one.
// Refuses what is not a regular file or cannot be written, and a file with
// more than one name (hard links), which the rename would part. False with
// the reason.
bool ReplaceFile(const std::string& path, std::string_view text, std::string& reason);
