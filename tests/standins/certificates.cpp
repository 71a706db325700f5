/*
 * Builds an elliptic-curve certificate authority in memory and signs short-lived server
 * certificates with it. The constructor makes the self-signed root once and keeps its key,
 * certificate and PEM text; issue() only reads that state and makes a new key and leaf on each
 * call, so asking twice for one host gives two different identities. On both paths the names, key
 * and extensions go in before X509_sign, because the signature covers them.
 */
#include "tests/standins/certificates.hpp"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace orvane::standins {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("stand-in certificate: ") + what);
}

EVP_PKEY* new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key generation");
    return key;
}

// The issuer is passed apart from the subject because some values are computed from one of them:
// "hash" digests the subject's public key, while "keyid" copies the issuer's key identifier. For
// the root both are the same certificate.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext stores its own copy, so the extension is still ours to free; -1 appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* new_certificate(EVP_PKEY* key, const std::string& common_name) {
    X509* certificate = X509_new();
    check(certificate != nullptr, "allocation");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    BIGNUM* serial = BN_new();
    // A random 64-bit serial keeps certificates from one issuer distinct without a counter.
    BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate));
    BN_free(serial);
    // Validity starts an hour ago, which tolerates a slightly slow clock, and ends 172800 seconds
    // (two days) from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    return certificate;
}

std::string pem_of(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The pointer refers to the BIO's own buffer, so the text is copied out before BIO_free.
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

std::string pem_of(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

bool is_ip_address(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

Authority::Authority(const std::string& name) : key_(new_key()) {
    certificate_ = new_certificate(key_, name);
    X509_set_issuer_name(certificate_, X509_get_subject_name(certificate_));
    add_extension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    // This must be in the root before issue() runs, since each leaf's "keyid" is taken from it.
    add_extension(certificate_, certificate_, NID_subject_key_identifier, "hash");
    check(X509_sign(certificate_, key_, EVP_sha256()) > 0, "signing the authority");
    certificate_pem_ = pem_of(certificate_);
}

Authority::~Authority() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

Identity Authority::issue(const std::string& host) const {
    EVP_PKEY* key = new_key();
    X509* certificate = new_certificate(key, host);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate_));
    add_extension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate, certificate_, NID_key_usage, "critical,digitalSignature");
    add_extension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
    add_extension(certificate, certificate_, NID_authority_key_identifier, "keyid");
    add_extension(certificate, certificate_, NID_subject_alt_name,
                  (is_ip_address(host) ? "IP:" : "DNS:") + host);
    check(X509_sign(certificate, key_, EVP_sha256()) > 0, "signing a leaf");
    Identity identity{pem_of(key), pem_of(certificate)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

} // namespace orvane::standins
