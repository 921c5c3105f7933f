#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inkvoyage::bridge {

/**
 * The relay injected into the bridge's isolated world of the interface's own frames. It alone can
 * reach the message handler `handler_name`; it stamps the frame's origin on every call and gives
 * the page `window.__INKVOYAGE__.invoke(command, args)`, talking to it through DOM events whose
 * names are drawn afresh for every page load. It does nothing in a frame whose origin is not one
 * of `origins`, whichever frames a backend injects it into. The page's side is an inline script;
 * `script_nonce`, when given, is the nonce the document's content security policy admits it by.
 */
std::string relay_script(std::string_view handler_name, const std::vector<std::string> &origins,
                         std::string_view script_nonce = {});

/**
 * Benchmark runs: reports, each once, the frame after the shell has become live (its controls
 * answer: drawn by the interface's script, or taken over by it from the markup it was first drawn
 * from) as the mark "live", and the frame after Home's catalogue cards are in the document as
 * "cards".
 */
std::string_view first_frame_script();

} // namespace inkvoyage::bridge
