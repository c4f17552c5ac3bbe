#pragma once

// The windows' measures are in twips (1/1440 inch). On screen a pixel is 15
// twips, the 96-dpi ratio the windows were laid out for; printed pages use
// their own device measures and never these helpers.
constexpr int twipsPerPixel = 15;

// Nearest whole pixel, halves away from zero, so that a column of 1440 twips
// is 96 pixels and small widths such as 8 twips still show as one pixel.
constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + twipsPerPixel / 2) / twipsPerPixel
                      : -((-twips + twipsPerPixel / 2) / twipsPerPixel);
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * twipsPerPixel;
}
