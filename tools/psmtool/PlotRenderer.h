// An SVG picture rendered to PNG or PDF (librsvg draws it with cairo).
#pragma once

#include <string>

namespace psmtool {

enum class PictureFormat { kSvg, kPng, kPdf };

// Throws ToolError(2) when the picture cannot be rendered or the file not
// written.
void RenderSvg(const std::string& svg, PictureFormat format, const std::string& path, int width,
               int height);

}  // namespace psmtool
