#pragma once
// The theme-server bearer token in the desktop's secret store (the
// freedesktop Secret Service): one item, kept, read back and removed. Plain
// C++ over libsecret, so a test under a private session bus reaches it.
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace tarnvik::shell {

class SecretStore {
public:
    // The schema name identifies the one item; tests may pass their own.
    explicit SecretStore(std::string schema_name = default_schema_name());

    static std::string default_schema_name();

    // Replaces an earlier token.
    Result<void> keep(const std::string& token) const;
    // None when nothing is kept.
    Result<std::optional<std::string>> read() const;
    // Removing when nothing is kept succeeds.
    Result<void> remove() const;

    const std::string& schema_name() const { return schema_name_; }

private:
    std::string schema_name_;
};

}  // namespace tarnvik::shell
