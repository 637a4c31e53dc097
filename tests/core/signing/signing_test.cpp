/*
 * Checks the path of a release signature: public key lists, signature files and private key files
 * are read from base64 text into keys and signatures of fixed size, which then sign release bytes
 * or check them. A key and signature made by openssl tie the checking to an outside result. Fresh
 * key pairs cover signing, whose output differs each time and can only be tested by checking it.
 * Error descriptions are compared word for word, so a change of wording has to be made here too.
 */
#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A key and a signature of kManifest made by the openssl command (ecparam -genkey, dgst -sha256
// -sign), written in our forms: both platforms' crypto must read and check them alike.
constexpr std::string_view kOpensslPublicKey =
    "BBFubnlT65LrS0z6Fj4ymRt9I2h9AQOcO0WSIydj9qLBxDaIzwL5y/+/vGsNOb3YrJtKs/t1S5OgeQxCMBChjn8=";
constexpr std::string_view kOpensslSignature =
    "nu0ZTq9kjmTJ9S3zpSux4RQJudvw32X29DAtgd7s2MKuck6EFgSSTOaJmfpHwHAtJ6iw0Ae3FKwFfKnsP6cGCw==";
// 20 bytes with the line end, which is signed too. The tests below rely on these positions: the
// first digit of the version is byte 12, the line end byte 19.
constexpr std::string_view kManifest = "{\"version\":\"1.0.0\"}\n";

EcPublicKey openssl_key() {
    return parse_public_keys(kOpensslPublicKey).value().at(0);
}

EcSignature openssl_signature() {
    return parse_signature_file(kOpensslSignature).value();
}

// A new random pair on each call; tests that need the same key twice must keep the result.
EcKeyPair fresh_key() {
    return generate_p256_key_pair().value();
}

// The rows cover each padding length, and the last one covers bytes above 0x7f and the slash of
// the alphabet.
TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), std::string(bytes)) << text;
    }
}

// Each byte string has exactly one accepted text. Zh== would decode to the same byte as Zg== if
// the four unused bits were ignored, so they must be zero. Line ends, spaces, the URL-safe
// alphabet and padding in the middle are refused as well.
TEST(Base64, RefusesEveryNonCanonicalText) {
    for (const std::string_view text : {"Zg", "Zg=", "Zh==", "Zm9=", "Zg=a",
                                        "Z===", "====", "Zm9v\n", " Zm9v", "Zm-v", "Zm9vYg==Zm9v"})
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
}

TEST(EcdsaP256, ChecksASignatureMadeByTheOpensslCommand) {
    const EcPublicKey key = openssl_key();
    const EcSignature signature = openssl_signature();
    EXPECT_TRUE(is_signed_by_any(std::vector{key}, signature, kManifest));

    std::string changed(kManifest);
    // Turns version 1.0.0 into 2.0.0 and leaves the length alone.
    changed[12] = '2';
    EXPECT_FALSE(is_signed_by_any(std::vector{key}, signature, changed));
    EXPECT_FALSE(is_signed_by_any(std::vector{key}, signature, kManifest.substr(0, 19)))
        << "the line end is part of the signed bytes";

    EcSignature flipped = signature;
    // One bit in the second of the signature's two 32-byte numbers.
    flipped[40] ^= 0x01;
    EXPECT_FALSE(is_signed_by_any(std::vector{key}, flipped, kManifest));
    EXPECT_FALSE(is_signed_by_any(std::vector{key}, EcSignature{}, kManifest)) << "r = s = 0";

    EcPublicKey off_curve = key;
    // The last byte of the point belongs to y. Changing y while x stays moves the point off the
    // curve, and such a key must not accept anything.
    off_curve[64] ^= 0x01;
    EXPECT_FALSE(is_signed_by_any(std::vector{off_curve}, signature, kManifest));
}

TEST(EcdsaP256, GeneratedKeysSignAndAcceptOnlyTheirOwnSignatures) {
    const EcKeyPair key = fresh_key();
    const EcKeyPair other = fresh_key();
    EXPECT_NE(key.public_key, other.public_key);
    // 0x04 marks an uncompressed point: this byte, then 32 bytes each of x and y, 65 in all.
    EXPECT_EQ(key.public_key[0], 0x04);

    const EcSignature signature = sign_release_bytes(key, kManifest).value();
    EXPECT_NE(sign_release_bytes(key, kManifest).value(), signature) << "signatures are randomised";
    EXPECT_TRUE(is_signed_by_any(std::vector{key.public_key}, signature, kManifest));
    EXPECT_FALSE(is_signed_by_any(std::vector{other.public_key}, signature, kManifest));
    // With no keys in the list nothing can match, so the answer is no rather than unchecked.
    EXPECT_FALSE(is_signed_by_any({}, signature, kManifest));
    // Rotation: the signer's key is the second of the list.
    EXPECT_TRUE(
        is_signed_by_any(std::vector{other.public_key, key.public_key}, signature, kManifest));
    EXPECT_TRUE(sign_release_bytes(key, "").has_value());
}

// Signing first checks that the two halves of the pair belong together. Otherwise it would hand
// out a signature that fails under the public key stored beside it.
TEST(EcdsaP256, RefusesToSignWithAPrivateKeyStoredBesideAnotherPublicKey) {
    EcKeyPair mixed = fresh_key();
    mixed.public_key = fresh_key().public_key;
    const Described<EcSignature> signature = sign_release_bytes(mixed, kManifest);
    ASSERT_FALSE(signature.has_value());
    EXPECT_EQ(signature.error(),
              "the private key does not belong to the public key stored with it");

    EcKeyPair zero = fresh_key();
    zero.private_number = {};
    EXPECT_FALSE(sign_release_bytes(zero, kManifest).has_value());
}

// Spaces and line ends around a key are dropped and empty entries skipped, so a trailing separator
// does no harm.
TEST(PublicKeyList, ReadsCommaAndSemicolonSeparatedKeys) {
    const std::string key(kOpensslPublicKey);
    const std::string other = public_key_text(fresh_key().public_key);
    // 65 bytes fill 22 groups of three, the last one in part, and each group gives four
    // characters: 88. The text starts with B because the top six bits of 0x04 are 000001, the
    // second letter of the alphabet.
    EXPECT_EQ(other.size(), 88u);
    EXPECT_TRUE(other.starts_with("B"));

    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {" ;, ", 0},
        {key, 1},
        {key + "," + other, 2},
        {" " + key + " ;\n" + other + ";", 2},
    };
    for (const auto& [list, count] : cases) {
        const auto keys = parse_public_keys(list);
        ASSERT_TRUE(keys.has_value()) << list << ": " << keys.error();
        EXPECT_EQ(keys->size(), count) << list;
    }
    // The order of the list is kept.
    EXPECT_EQ(parse_public_keys(key + ";" + other).value().at(1),
              parse_public_keys(other).value().at(0));
}

// Keys are counted from 1. A space does not separate keys, so two keys joined by one are read as a
// single bad key 1.
TEST(PublicKeyList, NamesTheFirstBadKey) {
    const std::string key(kOpensslPublicKey);
    // A and g begin with the bits 000000 and 10, which make the byte 0x02. The length stays at 65
    // bytes, so the key is not refused for its size.
    const std::string compressed = "Ag" + key.substr(2); // 0x02 prefix: a compressed point
    const std::pair<std::string, std::string> cases[] = {
        {key + ",x", "public key 2"},
        {key + ";" + key.substr(0, 86), "public key 2"},
        {compressed, "public key 1"},
        {key + " " + key, "public key 1"},
        {public_key_text({}) + "," + key, "public key 1"},
    };
    for (const auto& [list, which] : cases) {
        const auto keys = parse_public_keys(list);
        ASSERT_FALSE(keys.has_value()) << list;
        EXPECT_EQ(keys.error(), which + " is not the base64 of a 65-byte uncompressed P-256 point");
    }
}

// A line end may be missing, \n or \r\n when read; writing gives \n.
TEST(SignatureFile, AcceptsOneLineOfBase64WithAtMostOneLineEnd) {
    const std::string text(kOpensslSignature);
    for (const std::string& file : {text, text + "\n", text + "\r\n"})
        EXPECT_EQ(parse_signature_file(file), openssl_signature());
    EXPECT_EQ(signature_file_text(openssl_signature()), text + "\n");
}

TEST(SignatureFile, RefusesAnythingElseWithADescription) {
    const std::string text(kOpensslSignature);
    // Nothing is trimmed here, unlike in key lists, and a lone \r is not a line end. The first 84
    // characters are 21 whole groups, so 63 bytes. 66 bytes also make 88 characters, so the length
    // of the text alone does not prove a signature; the decoded bytes are counted.
    const std::pair<std::string, std::string> cases[] = {
        {"", "the signature file is empty"},
        {"\n", "the signature file is empty"},
        {text + "\n\n", "the signature file has more than one line"},
        {text + "\r", "the signature file has more than one line"},
        {text + "\n" + text, "the signature file has more than one line"},
        {" " + text, "the signature file is not base64"},
        {text + " \n", "the signature file is not base64"},
        {std::string(88, '-'), "the signature file is not base64"},
        {text.substr(0, 84), "the signature file holds 63 bytes instead of 64"},
        {base64_encode(std::string(66, 'a')), "the signature file holds 66 bytes instead of 64"},
        {std::string("\0", 1), "the signature file is not base64"},
    };
    for (const auto& [file, description] : cases) {
        const auto signature = parse_signature_file(file);
        ASSERT_FALSE(signature.has_value()) << file;
        EXPECT_EQ(signature.error(), description) << file;
    }
}

TEST(PrivateKeyFile, RoundTripsAndSignsAfterReading) {
    const EcKeyPair key = fresh_key();
    const std::string text = private_key_file_text(key);
    EXPECT_TRUE(text.starts_with("velmora release private key\nprivate "));
    // The last line holds the 65-byte public key; its final group has two bytes, which base64 pads
    // with a single =.
    EXPECT_TRUE(text.ends_with("=\n"));

    // The same file with the line ends of Windows, which must read back to the same key.
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // As written, without the last line end, and with \r\n.
    for (const std::string& file : {text, text.substr(0, text.size() - 1), crlf}) {
        const Described<EcKeyPair> read = parse_private_key_file(file);
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ(read->private_number, key.private_number);
        EXPECT_EQ(read->public_key, key.public_key);
    }
    // Signing works only if both halves were read back correctly, as it refuses a pair that does
    // not match.
    const EcSignature signature =
        sign_release_bytes(parse_private_key_file(text).value(), kManifest).value();
    EXPECT_TRUE(is_signed_by_any(std::vector{key.public_key}, signature, kManifest));
}

TEST(PrivateKeyFile, DescribesWhatIsWrongWithoutShowingTheKey) {
    const std::string text = private_key_file_text(fresh_key());
    // Start of the second line; third is found in the same way. The slices keep their line ends,
    // so they can be put together again in any order.
    const std::size_t second = text.find('\n') + 1;
    const std::size_t third = text.find('\n', second) + 1;
    const std::string header = text.substr(0, second);
    const std::string private_line = text.substr(second, third - second);
    const std::string public_line = text.substr(third);
    // Lines must come in the fixed order with one space after the word: substr(8) cuts off
    // \"private \", and the row puts it back with two spaces. Even an empty fourth line is
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {"", "the file does not start with \"velmora release private key\""},
        {public_line + private_line,
         "the file does not start with \"velmora release private key\""},
        {header + public_line + private_line,
         "its second line is not \"private\" and the base64 of a 32-byte number"},
        {header + "private  " + private_line.substr(8) + public_line,
         "its second line is not \"private\" and the base64 of a 32-byte number"},
        {header + private_line, "its third line is not \"public\" and the base64 of a 65-byte "
                                "uncompressed P-256 point"},
        {header + private_line + private_line,
         "its third line is not \"public\" and the base64 of a 65-byte uncompressed P-256 point"},
        {text + "\n", "it has text after its third line"},
        {text + text, "it has text after its third line"},
    };
    for (const auto& [file, description] : cases) {
        const Described<EcKeyPair> key = parse_private_key_file(file);
        ASSERT_FALSE(key.has_value()) << file;
        // The exact comparison also ensures that the description names the line at fault and
        // contains nothing of the key.
        EXPECT_EQ(key.error(), description);
    }
}

} // namespace
} // namespace velmora
