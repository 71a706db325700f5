#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace orvane::standins {

/// A key and its certificate, both in PEM.
struct Identity {
    std::string key_pem;
    std::string certificate_pem;
};

/// A certificate authority made for one run: it signs a leaf certificate for each host that
/// the stand-ins answer for. Its certificate is what a client is told to trust.
class Authority {
public:
    explicit Authority(const std::string& name);
    ~Authority();
    Authority(const Authority&) = delete;
    Authority& operator=(const Authority&) = delete;

    const std::string& certificate_pem() const { return certificate_pem_; }
    /// A server certificate for `host` (a DNS name or an IP address), signed by this authority.
    Identity issue(const std::string& host) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
    std::string certificate_pem_;
};

} // namespace orvane::standins
