/*
 * Checks signed files, laid out as the payload, a detached signature and an eight-byte magic at
 * the very end. The tests build such files with libsodium and pass them to the checker, which
 * answers with the payload length or with nothing. The writer is held to the same bytes as the
 * hand-built trailer. Damage, a foreign key and a missing trailer must each give no length, and
 * public keys must parse from hex or raw bytes.
 */
#include "platform/sys/SignatureCheck.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

struct KeyPair {
  sys::SignPublicKey publicKey;
  sys::SignSecretKey secretKey;
};

KeyPair NewKeyPair() {
  // sodium_init returns 1 when the library is already set up, as for the second key pair of a
  // test, so only a negative result is a failure.
  EXPECT_GE(sodium_init(), 0);
  KeyPair pair;
  crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
  return pair;
}

// Builds the trailer with libsodium directly, from the documented layout, so a drift between the
// writer and the checker shows up here.
std::string SignByHand(const std::string& payload, const KeyPair& pair) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size(), pair.secretKey.data());
  // The trailer adds 72 bytes: 64 of signature and 8 of magic.
  return payload + std::string(reinterpret_cast<char*>(signature), sizeof signature) + "KVSIGN01";
}

class SignatureCheckTest : public ::testing::Test {
 protected:
  KeyPair release_ = NewKeyPair();
  // The literal is split after \x7F because the E of ELF is a hex digit and would be read as part
  // of the escape. The payload is 17 + 5000 = 5017 bytes.
  std::string payload_ = std::string(
                             "\x7F"
                             "ELF main program ",
                             17) +
                         std::string(5000, 'x');
};

TEST_F(SignatureCheckTest, GoodSignatureGivesPayloadLength) {
  EXPECT_EQ(sys::VerifySigned(SignByHand(payload_, release_), release_.publicKey), payload_.size());
  EXPECT_EQ(sys::VerifySigned(SignByHand("", release_), release_.publicKey), 0u);
}

TEST_F(SignatureCheckTest, WriterProducesWhatTheCheckerAccepts) {
  std::string trailer = sys::MakeSignatureTrailer(payload_, release_.secretKey);
  // Whole files can be compared because Ed25519 signing is deterministic: the same key and payload
  // give the same signature.
  EXPECT_EQ(payload_ + trailer, SignByHand(payload_, release_));
}

TEST_F(SignatureCheckTest, TamperedFilesFail) {
  const std::string good = SignByHand(payload_, release_);
  struct Case {
    const char* what;
    std::size_t at;
  };
  // With a 5017-byte payload these offsets are 0, 5016, 5027 and 5088, so each part of the file is
  // hit.
  const Case flips[] = {
      {"payload start", 0},
      {"payload end", payload_.size() - 1},
      {"signature", payload_.size() + 10},
      {"magic", good.size() - 1},
  };
  for (const Case& c : flips) {
    std::string bad = good;
    // Flips a single bit, so the length and every other byte stay as they were.
    bad[c.at] ^= 0x20;
    EXPECT_FALSE(sys::VerifySigned(bad, release_.publicKey).has_value()) << c.what;
  }
  EXPECT_FALSE(sys::VerifySigned(good + "x", release_.publicKey).has_value()) << "appended byte";
  // The trailer is still whole here, but the payload is one byte shorter than what was signed.
  EXPECT_FALSE(sys::VerifySigned(good.substr(1), release_.publicKey).has_value()) << "cut start";
}

TEST_F(SignatureCheckTest, WrongKeyFails) {
  KeyPair other = NewKeyPair();
  EXPECT_FALSE(sys::VerifySigned(SignByHand(payload_, other), release_.publicKey).has_value());
}

TEST_F(SignatureCheckTest, MissingTrailerFails) {
  EXPECT_FALSE(sys::VerifySigned(payload_, release_.publicKey).has_value());
  EXPECT_FALSE(sys::VerifySigned("", release_.publicKey).has_value());
  // The magic alone is 8 bytes, too short to hold a signature before it.
  EXPECT_FALSE(sys::VerifySigned("KVSIGN01", release_.publicKey).has_value());
}

TEST_F(SignatureCheckTest, ChecksFilesOnDisk) {
  TempFolder temp;
  std::filesystem::path file = temp.Path() / "tempfile";
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // it is checked.
  std::ofstream(file, std::ios::binary) << SignByHand(payload_, release_);

  EXPECT_EQ(sys::VerifySignedFile(file, release_.publicKey), payload_.size());
  EXPECT_FALSE(sys::VerifySignedFile(temp.Path() / "missing", release_.publicKey).has_value());
}

TEST_F(SignatureCheckTest, ParsesPublicKeyFromHexOrRawBytes) {
  // Two digits for each of the 32 key bytes, plus the terminating zero that sodium_bin2hex writes.
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, release_.publicKey.data(), release_.publicKey.size());
  std::string upper(hex);
  for (char& c : upper) c = static_cast<char>(toupper(c));
  std::string raw(reinterpret_cast<const char*>(release_.publicKey.data()), 32);

  for (const std::string& text : {std::string(hex), upper, raw}) {
    EXPECT_EQ(sys::ParseSignPublicKey(text), release_.publicKey);
  }
  // Nothing at all, 62 digits, 64 characters with one that is not a hex digit, and 66 digits.
  for (const std::string& bad : {std::string(), std::string(hex).substr(2),
                                 std::string(hex).replace(10, 1, "g"), std::string(hex) + "00"}) {
    EXPECT_FALSE(sys::ParseSignPublicKey(bad).has_value()) << bad;
  }
}

}  // namespace
