/*
 * Tests Ed25519 signature checks on byte buffers and on files, and the hex parsing that supplies
 * the public key. The buffer and file tests sign data with a helper key pair, rebuild the key from
 * its hex text, then change one input at a time, so a wrong result points at that input. The file
 * test takes one file through three states in order: as signed, appended to, and removed.
 */
#include "platform/Signature.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/Ed25519KeyPair.h"

namespace {

namespace fs = std::filesystem;
using platform::Signature;

using Bytes = std::vector<std::uint8_t>;

using KeyPair = testsupport::Ed25519KeyPair;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(SignatureTest, OnlyTheSignersKeyAndTheUnalteredDataVerify) {
    const KeyPair signer, other;
    ASSERT_TRUE(signer.valid() && other.valid());
    const Bytes data = bytesOf("PK\x03\x04 patch 0.1.11");
    const Bytes signature = signer.sign(data);
    const auto key = Signature::publicKeyFromHex(signer.publicHex());

    EXPECT_TRUE(Signature::verifyEd25519(data, signature, key));
    Bytes tampered = data;
    // Flips one bit of the last byte, '1' (0x31) to '0' (0x30), so a check that skips the tail
    // fails here.
    tampered.back() ^= 1;
    EXPECT_FALSE(Signature::verifyEd25519(tampered, signature, key));
    Bytes badSignature = signature;
    badSignature[10] ^= 0x80;
    EXPECT_FALSE(Signature::verifyEd25519(data, badSignature, key));
    EXPECT_FALSE(Signature::verifyEd25519(data, signature, Signature::publicKeyFromHex(other.publicHex())));
    // An Ed25519 signature has 64 bytes; 63 or none must give false, not an exception or a read
    // past the end.
    EXPECT_FALSE(Signature::verifyEd25519(data, Bytes(signature.begin(), signature.end() - 1), key));
    EXPECT_FALSE(Signature::verifyEd25519(data, Bytes{}, key));
    EXPECT_TRUE(Signature::verifyEd25519(Bytes{}, signer.sign(Bytes{}), key));
}

TEST(SignatureTest, FilesVerifyWholeAndSayWhyNot) {
    const KeyPair signer;
    const fs::path file = fs::temp_directory_path() / ("qz-signature-" + std::to_string(::getpid()) + ".zip");
    const Bytes data(100000, 0x5a);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    const Bytes signature = signer.sign(data);
    const auto key = Signature::publicKeyFromHex(signer.publicHex());

    std::string error;
    EXPECT_TRUE(Signature::verifyEd25519File(file, signature, key, &error)) << error;
    // The signed 100000 bytes stay as they were, so this fails only if the added byte counts too.
    std::ofstream(file, std::ios::binary | std::ios::app) << "x";
    EXPECT_FALSE(Signature::verifyEd25519File(file, signature, key, &error));
    EXPECT_EQ(error, "bad signature for " + file.string());
    fs::remove(file);
    EXPECT_FALSE(Signature::verifyEd25519File(file, signature, key, &error));
    EXPECT_EQ(error, "cannot read " + file.string());
}

TEST(SignatureTest, PublicKeysAreSixtyFourHexDigits) {
    const std::string good = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    const auto key = Signature::publicKeyFromHex(good);
    EXPECT_EQ(key[0], 0xd7);
    EXPECT_EQ(key[31], 0x1a);
    EXPECT_EQ(Signature::publicKeyFromHex("D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A"), key);
    // Lengths of 0, 62, 66 and 44 are refused, and so are 64 characters with a "g" among them.
    for (const std::string& bad : {std::string(""), good.substr(2), good + "00", "g" + good.substr(1),
                                   std::string(44, 'A') /* base64 length */}) {
        EXPECT_THROW(Signature::publicKeyFromHex(bad), platform::SignatureError) << bad;
    }
}

}  // namespace
