/*
 * Signs a manifest file with a private key and delivers the signature as text. run_sign loads and
 * parses the key, reads the manifest, signs its bytes as they are, then either prints the text or
 * hands it to write_signature_file. Each step returns early on failure, so no signature file is
 * touched until a complete signature exists.
 */
#include "tools/release/sign_command.h"

#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "src/net/release_client.h"
#include "tools/release/manifest_file.h"
#include "tools/release/new_file.h"

#include <array>

namespace velmora::release_tool {
namespace {

// CommandSyntax holds only spans, so these arrays need static storage to stay valid as long as
// kSignCommand.
constexpr std::array<std::string_view, 1> kPositionals{"FILE"};
constexpr std::array kOptions{
    OptionSpec{"key", OptionArity::single, Presence::required},
    OptionSpec{"print", OptionArity::flag},
};

// FILE.sig replaced in one step, so a launcher never fetches half a signature. The temporary file
// is made new, so a link planted under its name cannot redirect the write to another file.
Described<void> write_signature_file(const std::string& file, std::string_view text) {
    // For latest.json the text goes to latest.json.sig.tmp, then is renamed to latest.json.sig.
    // Both names lie in the same folder, so the rename need not cross file systems.
    const std::string temporary_name = file + ".sig.tmp";
    const auto temporary = path_from_utf8(temporary_name);
    const auto written = create_new_file(temporary, text, NewFileAccess::usual);
    // A file already there, perhaps left by an interrupted run, is not overwritten or removed: the
    // user has to decide about it.
    if (!written && written.error().kind == NewFileError::exists)
        return fail(temporary_name + " is in the way; remove it and sign again");
    if (!written)
        return fail(written.error().text);
    if (auto renamed = rename_path(temporary, path_from_utf8(file + ".sig")); !renamed) {
        (void)remove_tree(temporary); // the signature is reported unwritten either way
        return renamed;
    }
    return {};
}

ExitStatus run_sign(const ParsedOptions& options, ToolContext& context) {
    const std::string& file = options.positionals.front();
    // Dereferenced without a test because kOptions marks the key as required, so parse_options
    // fails before this runs when it is absent. The same holds for the positional FILE above.
    const std::string key_file = *options.value("key");

    const auto key_text = read_whole_file(path_from_utf8(key_file));
    if (!key_text)
        return command_failed(context, kSignCommand,
                              key_file + " could not be read: " + key_text.error());
    const auto key = parse_private_key_file(*key_text);
    if (!key)
        return command_failed(context, kSignCommand,
                              key_file + " is not a release-signing key: " + key.error());

    const auto bytes = read_manifest_bytes(path_from_utf8(file));
    if (!bytes)
        return command_failed(context, kSignCommand, file + " could not be read: " + bytes.error());
    // The launcher never reads that much of a manifest: this is not the file meant.
    if (bytes->size() > kManifestBodyCap)
        return command_failed(context, kSignCommand,
                              file + " is larger than any manifest the launcher reads");
    // The bytes go in just as read, with no parsing or reformatting, because a verifier checks the
    // signature against the bytes it receives.
    const auto signature = sign_release_bytes(*key, *bytes);
    if (!signature)
        return command_failed(context, kSignCommand, "signing failed: " + signature.error());

    const std::string text = signature_file_text(*signature);
    // Printing returns before any file is written and puts out the signature text alone, without
    // the status line, so that redirected output is itself a signature file.
    if (options.has("print")) {
        context.out << text;
        return ExitStatus::success;
    }
    if (auto written = write_signature_file(file, text); !written)
        return command_failed(context, kSignCommand,
                              file + ".sig could not be written: " + written.error());
    context.out << "signed        " << file << " -> " << file << ".sig\n";
    return ExitStatus::success;
}

} // namespace

const ToolCommand kSignCommand{
    .name = "sign",
    .synopsis = "sign FILE --key KEYFILE [--print]",
    .description =
        "Signs the exact bytes of the manifest FILE with the private key in KEYFILE and writes\n"
        "the signature to FILE.sig (88 characters of base64 of r||s and a line feed), to be\n"
        "published as latest.json.sig beside it; --print writes it to standard output instead.\n"
        "Sign the file as uploaded: any later change, even of a blank, breaks the signature.",
    .syntax = {kPositionals, kOptions},
    .run = run_sign,
};

} // namespace velmora::release_tool
