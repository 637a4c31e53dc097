#pragma once

// Failure values shared by every module.
//
// An operation that can fail returns std::expected<T, Failure<Kind>>, where Kind is a small
// enumeration of the module's own and `text` is what a person reads. Lower layers write a
// lower-case description without a full stop ("release manifest was rejected: ..."); commands
// write one complete English sentence. Nothing is thrown across module boundaries.

#include <expected>
#include <string>
#include <utility>

namespace velmora {

template <typename Kind>
struct Failure {
    Kind kind;
    std::string text;

    friend bool operator==(const Failure&, const Failure&) = default;
};

template <typename Kind>
std::unexpected<Failure<Kind>> fail(Kind kind, std::string text) {
    return std::unexpected(Failure<Kind>{kind, std::move(text)});
}

// An operation whose only failure is a description or a sentence.
template <typename T>
using Described = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected(std::move(text));
}

} // namespace velmora
