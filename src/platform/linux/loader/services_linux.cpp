// Key sealing and HTTP for host mode, from libvorlane-services.so, loaded on
// the first call that needs one of them: libsecret, GLib, OpenSSL and libcurl
// (some 35 shared libraries) cost a host's start several milliseconds, and
// most hosts never make an AI request.

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "core/format.h"
#include "platform/data_protection.h"
#include "platform/http.h"
#include "platform/known_folders.h"
#include "platform/linux/data_protection_linux.h"
#include "platform/linux/loader/module_path.h"
#include "platform/linux/loader/services_module.h"

namespace vorlane {

namespace {

struct ServicesModule {
    ServicesEntryPoints entries{};
    std::string error;
};

const ServicesModule& services_module() {
    static const ServicesModule module = [] {
        ServicesModule loaded;
        const std::string path = module_beside_executable(kServicesModuleName);
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            loaded.error = dlerror();
            return loaded;
        }
        auto get = reinterpret_cast<ServicesEntryPoints (*)()>(dlsym(handle, kServicesEntrySymbol));
        if (get == nullptr) {
            loaded.error = fill("{} has no {}", path, kServicesEntrySymbol);
            return loaded;
        }
        loaded.entries = get();
        return loaded;
    }();
    return module;
}

std::string unavailable() {
    return fill("the key and network services cannot be loaded: {}", services_module().error);
}

class LazyDataProtection final : public DataProtection {
public:
    explicit LazyDataProtection(const KnownFolders& folders) : m_folders(folders) {}

    Result<Bytes> protect(std::string_view plain, std::string_view entropy) const override {
        const DataProtection* real = get();
        if (real == nullptr) return make_error(unavailable());
        return real->protect(plain, entropy);
    }
    Result<Bytes> unprotect(const Bytes& blob, std::string_view entropy) const override {
        const DataProtection* real = get();
        if (real == nullptr) return make_error(unavailable());
        return real->unprotect(blob, entropy);
    }
    // Named without loading the module: only error texts ask for it.
    std::string_view mechanism() const override { return kLinuxSealingMechanism; }

private:
    const DataProtection* get() const {
        std::call_once(m_once, [&] {
            if (auto make = services_module().entries.make_data_protection) m_real = make(m_folders);
        });
        return m_real.get();
    }
    const KnownFolders& m_folders;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<DataProtection> m_real;
};

class LazyHttpClientFactory final : public HttpClientFactory {
public:
    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) override {
        std::call_once(m_once, [&] {
            if (auto make = services_module().entries.make_http_client_factory) m_real = make();
        });
        if (!m_real) return make_error(unavailable());
        return m_real->create(options);
    }

private:
    std::once_flag m_once;
    std::unique_ptr<HttpClientFactory> m_real;
};

}  // namespace

std::unique_ptr<DataProtection> make_system_data_protection(const KnownFolders& folders) {
    return std::make_unique<LazyDataProtection>(folders);
}

std::unique_ptr<HttpClientFactory> make_system_http_client_factory() {
    return std::make_unique<LazyHttpClientFactory>();
}

}  // namespace vorlane
