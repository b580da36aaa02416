/*
 * Parses the SVG text with librsvg and replays it through a cairo context onto an image surface
 * for PNG or a page surface for PDF. The PNG is written in one go after drawing, whereas the PDF
 * surface is bound to the output path from its creation and completed by finishing it. The C
 * objects sit in unique_ptrs with their own deleters, so each throw on the way releases them.
 */
#include "tools/psmtool/PlotRenderer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

#include "tools/psmtool/ToolContext.h"

namespace psmtool {

namespace {

struct GObjectUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

}  // namespace

void RenderSvg(const std::string& svg, PictureFormat format, const std::string& path, int width,
               int height) {
  // The C calls need a plain pointer to fill; `error` takes ownership of it right after each call.
  GError* raw = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &raw));
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (!handle)
    throw ToolError(kExitFailed, path + ": the picture cannot be rendered: " +
                                     (error ? error->message : "librsvg refused it"));
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      format == PictureFormat::kPdf
          // Points at 96 pixels to the inch, the size the SVG means.
          ? cairo_pdf_surface_create(path.c_str(), width * 0.75, height * 0.75)
          : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // cairo returns an error surface and not null when creation fails, so the status has to be
  // asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ToolError(kExitFailed,
                    path + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
  {
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    // Maps the viewport, given in pixels, onto the page in points: 800 pixels become 600 points.
    if (format == PictureFormat::kPdf) cairo_scale(cr.get(), 0.75, 0.75);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    raw = nullptr;
    const bool drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &raw);
    error.reset(raw);
    if (!drawn)
      throw ToolError(kExitFailed, path + ": the picture cannot be rendered: " +
                                       (error ? error->message : "librsvg failed"));
  }
  cairo_status_t status;
  if (format == PictureFormat::kPng) {
    status = cairo_surface_write_to_png(surface.get(), path.c_str());
  } else {
    // Finishing writes out the rest of the PDF, so a write error can show only in the status read
    // afterwards.
    cairo_surface_finish(surface.get());
    status = cairo_surface_status(surface.get());
  }
  if (status != CAIRO_STATUS_SUCCESS)
    throw ToolError(kExitFailed, path + ": " + cairo_status_to_string(status));
}

}  // namespace psmtool
