/*
 * Makes a key pair, stores the private half in a new file and then prints the public half. That
 * order matters: a public key is printed only once its private half has been written. Standard
 * output carries the key line alone, so it can be redirected, while the advice goes to standard
 * error.
 */
#include "tools/release/keygen_command.h"

#include "core/signing/key_text.h"
#include "core/text/utf.h"
#include "tools/release/new_file.h"

#include <array>

namespace velmora::release_tool {
namespace {

constexpr std::array<std::string_view, 1> kPositionals{"KEYFILE"};
// The element type is spelled out because an empty list gives the compiler nothing to deduce it
// from.
constexpr std::array<OptionSpec, 0> kOptions{};

ExitStatus run_keygen(const ParsedOptions& options, ToolContext& context) {
    const std::string& key_file = options.positionals.front();
    const auto key = generate_p256_key_pair();
    if (!key)
        return command_failed(context, kKeygenCommand, "no key could be made: " + key.error());
    // No separate test for an existing file comes first: another process could create one between
    // such a test and the write. The refusal by create_new_file itself covers both.
    const auto written = create_new_file(path_from_utf8(key_file), private_key_file_text(*key),
                                         NewFileAccess::owner_only);
    if (!written && written.error().kind == NewFileError::exists)
        return command_failed(context, kKeygenCommand,
                              key_file + " already exists; keygen never replaces a key");
    if (!written)
        return command_failed(context, kKeygenCommand,
                              key_file + " could not be written: " + written.error().text);
    context.out << public_key_text(key->public_key) << "\n";
    context.err << "The private key is in " << key_file
                << ": keep it off the release bucket and out of version control.\n"
                << "Add the public key above to VELMORA_RELEASE_PUBLIC_KEYS (a CMake list: "
                << "keep the old key beside it while rotating keys).\n";
    return ExitStatus::success;
}

} // namespace

const ToolCommand kKeygenCommand{
    .name = "keygen",
    .synopsis = "keygen KEYFILE",
    .description =
        "Makes a new ECDSA P-256 release-signing key, writes its private half to KEYFILE (a new\n"
        "file only you can read; an existing file is never replaced) and prints its public half\n"
        "as the 88 characters of base64 that VELMORA_RELEASE_PUBLIC_KEYS takes.",
    .syntax = {kPositionals, kOptions},
    .run = run_keygen,
};

} // namespace velmora::release_tool
