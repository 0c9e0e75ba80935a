#pragma once

#include <chrono>
#include <optional>
#include <QString>

// Passwords and other secrets, never written to settings or report files: kept in the
// desktop keyring (Secret Service, through QtKeychain) under the service "Corvane", and
// where no keyring answers within a few seconds, in the file "secrets" in the per-user
// config folder ($XDG_CONFIG_HOME/Corvane/), readable by its owner only (0600). A file
// whose permissions are looser is refused (read as holding nothing, never overwritten
// in place) with a line on stderr.
namespace secretstore {

constexpr std::chrono::milliseconds kKeyringTimeout{3000};

// The secret stored under key, nothing when there is none (or it cannot be read).
std::optional<QString> Read(const QString& key);
// Stores (an empty value removes the key); false when neither store took it.
bool Write(const QString& key, const QString& value);
bool Remove(const QString& key);
// The file that keeps the secrets where no keyring answers.
QString FilePath();

} // namespace secretstore
