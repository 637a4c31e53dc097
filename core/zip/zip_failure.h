#pragma once

// Failures of the ZIP reader. Their texts are the reader's descriptions, kept together here:
//   invalid      "invalid Zip archive: {text}"       the archive is malformed
//   unsupported  "unsupported Zip archive: {text}"   a feature outside stored/deflate, one disk,
//                                                    no encryption
//   io           the operating system's description  reading the archive failed
//   data         the reader's own text               an entry's data is corrupt ("Invalid
//   checksum")

#include "core/failure.h"

#include <expected>
#include <string>

namespace velmora {

enum class ZipFailureKind { invalid, unsupported, io, data };

using ZipFailure = Failure<ZipFailureKind>;

template <typename T>
using ZipResult = std::expected<T, ZipFailure>;

namespace zip_text {
inline constexpr const char* kInvalidHeader = "Invalid zip header";
inline constexpr const char* kNoEnd = "Could not find central directory end";
inline constexpr const char* kMultiDisk = "Support for multi-disk files is not implemented";
inline constexpr const char* kNoZip64End = "Could not find ZIP64 central directory end";
inline constexpr const char* kNoRoomForZip64End = "File cannot contain ZIP64 central directory end";
inline constexpr const char* kBadDirectoryBounds = "Invalid central directory size or offset";
inline constexpr const char* kBadDirectoryHeader = "Invalid Central Directory header";
inline constexpr const char* kHeaderTooLarge = "Archive header is too large";
inline constexpr const char* kAesWithoutField = "AES encryption without AES extra data field";
inline constexpr const char* kPasswordRequired = "Password required to decrypt file";
inline constexpr const char* kBadLocalHeader = "Invalid local file header";
inline constexpr const char* kMethodNotSupported = "Compression method not supported";
// Failures while an entry's data is read.
inline constexpr const char* kBadChecksum = "Invalid checksum";
inline constexpr const char* kCorruptDeflate = "Corrupt deflate stream";
inline constexpr const char* kTruncatedData = "Entry data ends before the end of the entry";
} // namespace zip_text

inline std::unexpected<ZipFailure> zip_invalid(const char* text) {
    return fail(ZipFailureKind::invalid, std::string("invalid Zip archive: ") + text);
}

inline std::unexpected<ZipFailure> zip_unsupported(const char* text) {
    return fail(ZipFailureKind::unsupported, std::string("unsupported Zip archive: ") + text);
}

inline std::unexpected<ZipFailure> zip_io(std::string description) {
    return fail(ZipFailureKind::io, std::move(description));
}

inline std::unexpected<ZipFailure> zip_data(const char* text) {
    return fail(ZipFailureKind::data, std::string(text));
}

} // namespace velmora
