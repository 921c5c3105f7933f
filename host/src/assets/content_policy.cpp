/*
 * Assembles the policy text around a variable script-src list, and draws the nonce that list can
 * carry. The nonce in the policy must equal the one on the inline script, so one drawn value has
 * to serve both.
 */
#include "assets/content_policy.hpp"

#include <array>
#include <random>

namespace inkvoyage::assets {

std::string content_security_policy(std::string_view script_nonce,
                                    std::span<const std::string_view> script_hashes) {
  std::string scripts = "'self'";
  if (!script_nonce.empty()) {
    scripts += " 'nonce-";
    scripts += script_nonce;
    scripts += "'";
  }
  for (const std::string_view hash : script_hashes) {
    // Hashes arrive without quotes, which are added here.
    scripts += " '";
    scripts += hash;
    scripts += "'";
  }
  return "default-src 'none'; script-src " + scripts +
         "; style-src 'self'; font-src 'self'; img-src 'self' https:; worker-src 'self'; "
         "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'; "
         "upgrade-insecure-requests";
}

std::string make_script_nonce() {
  std::random_device source; // the kernel's random source
  constexpr std::string_view digits = "0123456789abcdef";
  std::string nonce;
  for (int i = 0; i < 8; ++i) {
    // Each draw keeps 16 bits and gives four digits, highest first: 0x3fa1 becomes "3fa1". Eight
    // draws make 32 characters.
    const auto word = static_cast<std::uint16_t>(source());
    for (int shift = 12; shift >= 0; shift -= 4) {
      nonce += digits[(word >> shift) & 0xf];
    }
  }
  return nonce;
}

} // namespace inkvoyage::assets
