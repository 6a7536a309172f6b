// Keychain items in the Secret Service through libsecret's service API (binary values, since
// items hold bytes). libsecret has no add-only or update-only call, so add and update look the
// item up first; the two calls are not atomic (a caller's own search-then-add never is either).
#include "platform/security/SecretServiceKeychain.h"

#include <libsecret/secret.h>
#include <spdlog/spdlog.h>

#include <string>

namespace pf::security {
namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, TableUnref>;

const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{}; // the reserved fields must be zero
        s.name = "com.quorvane.GenericPassword";
        s.flags = SECRET_SCHEMA_NONE; // the schema name is stored and matched too
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

Attributes attributesOf(const GenericPasswordQuery& query) {
    return Attributes(secret_attributes_build(genericPasswordSchema(), "service", query.service.c_str(),
                                              "account", query.account.c_str(), nullptr));
}

std::string messageOf(const ErrorPtr& error) {
    return error ? error->message : "no reason given";
}

OSStatus failed(const char* what, const GenericPasswordQuery& query, const ErrorPtr& error) {
    // The item's name is not a secret; its bytes never reach the log.
    spdlog::warn("Keychain: {} of {}/{} failed: {}", what, query.service, query.account, messageOf(error));
    return errSecNotAvailable;
}

} // namespace

void SecretServiceKeychain::ObjectUnref::operator()(void* object) const {
    g_object_unref(object);
}

Result<std::shared_ptr<SecretServiceKeychain>> SecretServiceKeychain::connect() {
    GError* raw = nullptr;
    // Opening a session is the service's first answer: it fails when there is no session bus
    // or nobody owns (or can be started for) the Secret Service's name on it.
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!service) return Error{errSecNotAvailable, "Secret Service: " + messageOf(error)};
    return std::shared_ptr<SecretServiceKeychain>(new SecretServiceKeychain(std::move(service)));
}

SecretServiceKeychain::SecretServiceKeychain(Service service) : m_service(std::move(service)) {}

SecretServiceKeychain::~SecretServiceKeychain() {
    m_service.reset();
    secret_service_disconnect();
}

OSStatus SecretServiceKeychain::copyMatching(const GenericPasswordQuery& query, Bytes* data) {
    GError* raw = nullptr;
    ValuePtr value(secret_service_lookup_sync(m_service.get(), genericPasswordSchema(),
                                              attributesOf(query).get(), nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return failed("search", query, error);
    if (!value) return errSecItemNotFound;
    if (data) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        data->assign(bytes, bytes + length);
    }
    return errSecSuccess;
}

OSStatus SecretServiceKeychain::add(const GenericPasswordQuery& query, const Bytes& data) {
    OSStatus found = copyMatching(query, nullptr);
    if (found == errSecSuccess) return errSecDuplicateItem;
    if (found != errSecItemNotFound) return found;
    return store(query, data);
}

OSStatus SecretServiceKeychain::update(const GenericPasswordQuery& query, const Bytes& data) {
    OSStatus found = copyMatching(query, nullptr);
    if (found != errSecSuccess) return found;
    return store(query, data); // storing under the same attributes replaces the item
}

OSStatus SecretServiceKeychain::deleteItem(const GenericPasswordQuery& query) {
    GError* raw = nullptr;
    gboolean removed = secret_service_clear_sync(m_service.get(), genericPasswordSchema(),
                                                 attributesOf(query).get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) return failed("removal", query, error);
    return removed ? errSecSuccess : errSecItemNotFound;
}

OSStatus SecretServiceKeychain::store(const GenericPasswordQuery& query, const Bytes& data) {
    // An empty item is allowed: libsecret wants a non-null pointer even for no bytes.
    const gchar* bytes = data.empty() ? "" : reinterpret_cast<const gchar*>(data.data());
    ValuePtr value(secret_value_new(bytes, static_cast<gssize>(data.size()), "application/octet-stream"));
    std::string label = query.account + " (" + query.service + ")";
    GError* raw = nullptr;
    gboolean stored =
        secret_service_store_sync(m_service.get(), genericPasswordSchema(), attributesOf(query).get(),
                                  SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (!stored || error) return failed("store", query, error);
    return errSecSuccess;
}

} // namespace pf::security
