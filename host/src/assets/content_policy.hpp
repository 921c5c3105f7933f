#pragma once
// The content security policy every file of the internal origin is served with. Scraped text is
// only ever rendered as text; the policy keeps it so should a later change slip: no script, style,
// font or worker but the interface's own files, no eval and no inline script but the document's
// own and the bridge relay's, images over https only (plain-http addresses are upgraded first),
// and no connection but to the interface's own files, since the host's HTTP client fetches the
// pages. The interface document carries a policy of its
// own as well (a meta tag, for browser mode); the engine enforces both.

#include <span>
#include <string>
#include <string_view>

namespace inkvoyage::assets {

/**
 * The policy. `script_nonce`, when not empty, admits the one inline script that carries it: the
 * bridge relay's page side, which the relay inserts at document start (before the document's own
 * policy is read, so only this one applies to it). `script_hashes` ("sha256-…") admit the inline
 * scripts of the interface document itself, which its own policy admits by the same hashes.
 */
std::string content_security_policy(std::string_view script_nonce,
                                    std::span<const std::string_view> script_hashes = {});

/** 128 random bits in hex, drawn afresh for each run: the nonce the relay's script carries. */
std::string make_script_nonce();

} // namespace inkvoyage::assets
