// Forward declarations of pf::security, so headers can name its types without including them.
#pragma once

namespace pf::security {

struct GenericPasswordQuery;
class Keychain;
class KeychainBackend;
class MemoryKeychain;
class SecretServiceKeychain;

} // namespace pf::security
