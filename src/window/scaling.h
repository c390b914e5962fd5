// Conversion of lengths between pixel densities.
#pragma once

namespace vantrelo {

// The window's design resolution: every designed length is in pixels at 96 pixels per inch.
inline constexpr int kDesignPixelsPerInch = 96;

// A design length in the pixels of a window at `pixelsPerInch`: v unchanged at 96, otherwise
// v * pixelsPerInch / 96 from an exact 64-bit product, rounded half away from zero.
int ScaleDesignSize(int v, int pixelsPerInch);

// v * toPpi / fromPpi, rounded half away from zero; v unchanged when the two are equal or
// fromPpi is not positive. Used to move a whole window from one density to another.
int ScaleBetween(int v, int toPpi, int fromPpi);

}  // namespace vantrelo
