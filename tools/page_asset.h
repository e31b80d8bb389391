// The page `morvend serve` hands out: one self-contained HTML file
// (tools/page/index.html), built into the tool.
#ifndef MORVEND_TOOLS_PAGE_ASSET_H
#define MORVEND_TOOLS_PAGE_ASSET_H

#include <string_view>

namespace morvend::tool {

std::string_view PageHtml();

}  // namespace morvend::tool

#endif
