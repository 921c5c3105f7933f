#pragma once

#include <string_view>

namespace inkvoyage::assets {

/** The MIME type a file is served with, from its extension. */
std::string_view content_type_for(std::string_view path);

} // namespace inkvoyage::assets
