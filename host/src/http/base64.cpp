/*
 * Encodes bytes as padded base64, taking whole groups of three bytes first and then a tail of one
 * or two.
 */
#include "http/base64.hpp"

namespace inkvoyage::http {

std::string base64_encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8, and no bytes
  // give 0.
  out.resize((bytes.size() + 2) / 3 * 4);
  // Unsigned, so that a byte from 0x80 up is not sign-extended over its neighbours' bits.
  const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
  size_t i = 0;
  size_t o = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (in[i] << 16U) | (in[i + 1] << 8U) | in[i + 2];
    out[o++] = alphabet[(v >> 18U) & 63U];
    out[o++] = alphabet[(v >> 12U) & 63U];
    out[o++] = alphabet[(v >> 6U) & 63U];
    out[o++] = alphabet[v & 63U];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = in[i] << 16U;
    if (rest == 2) {
      v |= in[i + 1] << 8U;
    }
    out[o++] = alphabet[(v >> 18U) & 63U];
    out[o++] = alphabet[(v >> 12U) & 63U];
    out[o++] = rest == 2 ? alphabet[(v >> 6U) & 63U] : '=';
    out[o++] = '=';
  }
  return out;
}

} // namespace inkvoyage::http
