/*
 * Makes a key pair with OpenSSL and signs test data with it; a failed step shows as a null key, an
 * empty text or an empty signature.
 */
#include "support/Ed25519KeyPair.h"

#include <openssl/evp.h>

namespace testsupport {

Ed25519KeyPair::Ed25519KeyPair() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1) EVP_PKEY_keygen(ctx, &key_);
    // OpenSSL's free functions accept null, so the failure path needs no branch of its own.
    EVP_PKEY_CTX_free(ctx);
}

Ed25519KeyPair::~Ed25519KeyPair() { EVP_PKEY_free(key_); }

std::string Ed25519KeyPair::publicHex() const {
    std::uint8_t raw[32];
    std::size_t size = sizeof raw;
    if (!key_ || EVP_PKEY_get_raw_public_key(key_, raw, &size) != 1) return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x3a gives 3 and then a.
        hex += digits[raw[i] >> 4];
        hex += digits[raw[i] & 15];
    }
    return hex;
}

std::vector<std::uint8_t> Ed25519KeyPair::sign(const std::vector<std::uint8_t>& data) const {
    std::vector<std::uint8_t> signature(64);
    std::size_t size = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx, signature.data(), &size, data.data(), data.size()) != 1) {
        size = 0;
    }
    EVP_MD_CTX_free(ctx);
    // The size is 64 after success and 0 after a failure, so no half-made signature gets out.
    signature.resize(size);
    return signature;
}

std::string Ed25519KeyPair::sign(const std::string& data) const {
    const auto bytes = sign(std::vector<std::uint8_t>(data.begin(), data.end()));
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace testsupport
