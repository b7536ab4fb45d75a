/*
 * Checks Ed25519 signatures with OpenSSL, over bytes in memory or a whole file. Key text is first
 * turned into raw bytes, and bad text throws, while a signature that does not verify gives false.
 * The file check turns away unreadable and oversized files, loads the rest and passes the bytes to
 * the in-memory check, so both follow the same rule.
 */
#include "platform/Signature.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "platform/FileSystem.h"

namespace platform {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Outside the range 0 to 15, so the caller can tell a bad character from the digit 0.
    return -1;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

Signature::PublicKey Signature::publicKeyFromHex(const std::string& hex) {
    // Checking the length first keeps the index 2 * i + 1 in the loop within the string.
    if (hex.size() != kPublicKeyBytes * 2) {
        throw SignatureError("Ed25519 public key must be " + std::to_string(kPublicKeyBytes * 2) +
                             " hexadecimal digits, got " + std::to_string(hex.size()) + " characters");
    }
    PublicKey key{};
    for (std::size_t i = 0; i < kPublicKeyBytes; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) throw SignatureError("Ed25519 public key holds a character that is not hexadecimal");
        // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

bool Signature::verifyEd25519(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature,
                              const PublicKey& key) {
    if (signature.size() != kSignatureBytes) return false;
    // The owning pointers free the key and the context on every return path.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing, and OpenSSL expects null here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // EVP wants a non-null pointer even for an empty message.
    static const std::uint8_t empty = 0;
    const std::uint8_t* bytes = data.empty() ? &empty : data.data();
    // Only 1 means verified; 0 and negative values are both failures.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), bytes, data.size()) == 1;
}

bool Signature::verifyEd25519File(const std::filesystem::path& file, std::span<const std::uint8_t> signature,
                                  const PublicKey& key, std::string* error) {
    const std::int64_t size = FileSystem::fileSize(file);
    if (size < 0) {
        setError(error, "cannot read " + file.string());
        return false;
    }
    // Tested before the buffer is allocated, so an oversized file is turned away without taking
    // the memory.
    if (size > kMaxFileBytes) {
        setError(error, file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return false;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that shrank after its size was taken gives a short read, which fails here.
    if (!in.read(reinterpret_cast<char*>(data.data()), size) || in.gcount() != size) {
        setError(error, "cannot read " + file.string());
        return false;
    }
    if (!verifyEd25519(data, signature, key)) {
        setError(error, "bad signature for " + file.string());
        return false;
    }
    return true;
}

}  // namespace platform
