#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace testsupport {

// A fresh Ed25519 key pair made in the test: no key material is kept in the tree.
class Ed25519KeyPair {
public:
    Ed25519KeyPair();
    ~Ed25519KeyPair();
    Ed25519KeyPair(const Ed25519KeyPair&) = delete;
    Ed25519KeyPair& operator=(const Ed25519KeyPair&) = delete;

    bool valid() const { return key_ != nullptr; }
    // The 32 raw bytes of the public key as 64 hex digits.
    std::string publicHex() const;
    // A detached signature: 64 raw bytes.
    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& data) const;
    std::string sign(const std::string& data) const;

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace testsupport
