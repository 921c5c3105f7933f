#pragma once
// The inline scripts an interface document's own content security policy admits. The interface's
// build hashes each inline script of index.html into the policy of its meta tag; the embedder
// copies those hash sources from there into the program, so the host's policy admits the same
// scripts and the hashes are computed in one place only.

#include <string>
#include <string_view>
#include <vector>

namespace inkvoyage::assets {

/**
 * The hash sources ("sha256-…", without quotes) of the script-src directive of the document's
 * <meta http-equiv="Content-Security-Policy"> tag, in order; none when it has no such tag.
 */
std::vector<std::string> document_script_hashes(std::string_view html);

} // namespace inkvoyage::assets
