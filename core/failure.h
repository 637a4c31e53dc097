#pragma once

// Failure values shared by every module.
//
// An operation that can fail returns std::expected<T, Failure<Kind>>, where Kind is a small
// enumeration of the module's own and `text` its details: a lower-case description without a
// full stop ("release manifest was rejected: ..."), an operating-system description, a path.
// Layers below the commands describe and never word: the service's commands turn a kind and its
// details into the one complete English sentence the user reads, and keep their sentences in
// sentence files (src/service/*_sentences.h); the window host's few words of its own (its answers
// when no command could answer, its dialogs) are in src/host/host_sentences.h.
//
// One layer keeps sentences below the commands, in one file: the network layer
// (src/net/net_sentences.h), because the publisher's tool prints the same sentences when it
// checks a bucket the way the launcher would, and it sits on that layer without the service; the
// page also matches its cancel sentence, which the download compares against. The lint lane
// (tools/lint/house_rules.py) finds a sentence anywhere else. Nothing is thrown across module
// boundaries.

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
