#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A key given in the wrong form: a setting of the build, so a programming error.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Detached Ed25519 signatures: a patch archive is used only when the signature served beside it
// verifies against the public key built into the client.
class Signature {
public:
    static constexpr std::size_t kPublicKeyBytes = 32;
    static constexpr std::size_t kSignatureBytes = 64;
    // Signed files are read whole (Ed25519 signs the message in one piece); a bigger file fails.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t{512} << 20;

    using PublicKey = std::array<std::uint8_t, kPublicKeyBytes>;

    // A public key written as 64 hexadecimal digits (either case); throws SignatureError otherwise.
    static PublicKey publicKeyFromHex(const std::string& hex);

    // True only when `signature` is a valid Ed25519 signature of `data` by `key`. A signature of
    // the wrong length is simply not valid.
    static bool verifyEd25519(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature,
                              const PublicKey& key);
    // The same over a file's bytes; false when the file cannot be read or is too big. `error`, when
    // given, says why a false came back.
    static bool verifyEd25519File(const std::filesystem::path& file, std::span<const std::uint8_t> signature,
                                  const PublicKey& key, std::string* error = nullptr);
};

}  // namespace platform
