#pragma once
// The saved login's one entry in the Secret Service (gnome-keyring, KWallet, KeePassXC…),
// found by its attributes: service "com.quorlbyzeph.messenger", account "sign-in".
#include "core/services/saved_login.hpp"

namespace plova::linux_host {

class SecretServiceStore : public CredentialStore {
 public:
  WriteResult write_secret(const std::string& secret) override;
  std::optional<std::string> read_secret() override;
  void delete_secret() override;
};

}  // namespace plova::linux_host
